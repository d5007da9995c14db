/*
 * Stores each setting as an attribute of one XML root element and goes to disk for it, with no
 * copy held in memory. get picks one attribute out of the document; set and remove read the whole
 * document, change one attribute and write all of it back, which is how the other keys survive.
 * readDocument turns its failures into a null pointer, and each caller decides what that means.
 */
#include "UserSettings.h"

#include "Files/BoundedRead.h"
#include "Files/WholeFileWriter.h"

namespace
{
    const juce::Identifier documentTag ("CrumbotronSettings");

    bool isUsableKey (const juce::String& key)
    {
        // A key becomes an attribute name as it stands, so one such as "zoom level", with its
        // space, is refused.
        return key.isNotEmpty() && juce::XmlElement::isValidXmlName (key);
    }
}

UserSettings::UserSettings()
    : UserSettings (defaultFile())
{
}

UserSettings::UserSettings (juce::File file)
    : settingsFile (std::move (file))
{
}

juce::File UserSettings::defaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("TALLOWMERE LABS")
        .getChildFile ("Crumbotron")
        .getChildFile ("Settings.xml");
}

juce::String UserSettings::get (const juce::String& key, const juce::String& fallback) const
{
    if (! isUsableKey (key))
        return fallback;
    const auto document = readDocument();
    // Asking hasAttribute first lets a value stored as empty text come back empty and not as the
    // fallback.
    return document != nullptr && document->hasAttribute (key) ? document->getStringAttribute (key) : fallback;
}

bool UserSettings::set (const juce::String& key, const juce::String& value) const
{
    if (! isUsableKey (key))
        return false;
    auto document = readDocument();
    if (document == nullptr)
        document = std::make_unique<juce::XmlElement> (documentTag);
    document->setAttribute (key, value);
    return writeDocument (*document);
}

bool UserSettings::remove (const juce::String& key) const
{
    auto document = readDocument();
    // Nothing to take away counts as success and leaves the disk untouched.
    if (document == nullptr || ! document->hasAttribute (key))
        return true;
    document->removeAttribute (key);
    return writeDocument (*document);
}

// A file that is missing, too large, not a regular file or not our document
// counts as no settings at all: the next write replaces it.
std::unique_ptr<juce::XmlElement> UserSettings::readDocument() const
{
    const auto contents = BoundedRead::readRegularFile (settingsFile, largestFileBytes);
    if (contents.refusal.has_value())
        return nullptr;
    auto document = juce::parseXML (contents.bytes.toString());
    return document != nullptr && document->hasTagName (documentTag) ? std::move (document) : nullptr;
}

bool UserSettings::writeDocument (const juce::XmlElement& document) const
{
    if (! settingsFile.getParentDirectory().createDirectory())
        return false;
    const auto text = document.toString();
    // The size is in bytes, not characters, and the pointer belongs to text, which must outlive
    // the call.
    return WholeFileWriter::replace (settingsFile, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
