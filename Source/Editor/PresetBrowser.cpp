/*
 * Shows the presets that match a search, a category and a star filter, and acts on the one picked.
 * `refresh` is the centre: it reads the store and the favourites anew, rebuilds `found`, restores
 * the pick by name and brings the controls below the list up to date. Rows are indexes into
 * `found`, so the list and `found` must change together. While `refilling` is set, selection
 * changes are the browser's own and are not passed to `onChoose`. File dialogs and questions
 * answer later, through callbacks that check the browser still exists.
 */
#include "PresetBrowser.h"

#include "Presets/PresetCategories.h"
#include "Presets/PresetManager.h"

namespace
{
    const juce::Colour background (0xf0202020);
    const juce::Colour text (0xffe0e0e0);
    const juce::Colour picked (0xff00bfff);

    constexpr int margin = 6, rowHeight = 22;

    // Item ids: the first item is "any" (the filter) or "none" (a preset's category), the categories follow.
    void fillCategories (juce::ComboBox& box, const juce::String& firstItem)
    {
        box.addItem (firstItem, 1);
        const auto& categories = PresetCategories::all();
        // A combo box reports id 0 when nothing is selected, so the first item has 1, category 0
        // has 2 and category 3 has 5.
        for (int i = 0; i < categories.size(); ++i)
            box.addItem (categories[i], i + 2);
    }

    juce::String categoryShownIn (const juce::ComboBox& box)
    {
        // The first item stands for no category and comes back as an empty string, so its label is
        // not taken for a category name.
        return box.getSelectedId() > 1 ? box.getText() : juce::String();
    }

    void showCategory (juce::ComboBox& box, const juce::String& category)
    {
        // The match ignores case. A category not in the list gives -1 and falls back to the first
        // item, and the quiet selection keeps `onChange` from treating the display as the player's
        // choice.
        const auto index = PresetCategories::all().indexOf (category, true);
        box.setSelectedId (index >= 0 ? index + 2 : 1, juce::dontSendNotification);
    }
}

// The default file dialog keeps its chooser in this object's `chooser`, because the dialog stays
// open after the call returns. Both askers are plain function members, so others can be put in
// their place.
PresetBrowser::PresetBrowser (const PresetManager& store, PresetFavourites favouritesToKeep)
    : askForFile ([this] (FilePurpose purpose, const juce::String& name, std::function<void (juce::File)> chosen)
                  { askWithJuceWindows (purpose, name, std::move (chosen), chooser); }),
      askQuestion (questionInJuceWindow),
      presets (store), favourites (std::move (favouritesToKeep))
{
    setTitle ("Preset browser");
    // Keeps Tab moving among the browser's own controls while the focus is inside.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    searchBox.setTitle ("Search presets");
    searchBox.setTextToShowWhenEmpty ("Search...", juce::Colours::grey);
    searchBox.onTextChange = [this] { refresh(); };
    // Return leaves the search text and puts the focus on the list, where the arrow keys can pick
    // a result.
    searchBox.onReturnKey = [this] { list.grabKeyboardFocus(); };

    categoryFilter.setTitle ("Show category");
    fillCategories (categoryFilter, "All categories");
    categoryFilter.setSelectedId (1, juce::dontSendNotification);
    categoryFilter.onChange = [this] { refresh(); };

    favouritesOnly.onClick = [this] { refresh(); };

    list.setTitle ("Presets found");
    list.setRowHeight (rowHeight - 4);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    favouriteButton.onClick = [this] { starPicked(); };
    categoryChoice.setTitle ("Category of the preset");
    fillCategories (categoryChoice, "No category");
    categoryChoice.onChange = [this] { categorisePicked(); };

    importButton.setTitle ("Import a preset file");
    importButton.onClick = [this]
    {
        // The answer may come after the browser has been deleted, and the safe pointer is null by
        // then.
        askForFile (FilePurpose::import, {}, [safe = SafePointer<PresetBrowser> (this)] (juce::File file)
        {
            if (safe != nullptr)
                safe->importFile (file);
        });
    };
    exportButton.setTitle ("Export the preset to a file");
    exportButton.onClick = [this]
    {
        askForFile (FilePurpose::exportTo, pickedName(), [safe = SafePointer<PresetBrowser> (this)] (juce::File file)
        {
            if (safe != nullptr)
                safe->exportPicked (file);
        });
    };
    closeButton.onClick = [this] { setVisible (false); };

    status.setColour (juce::Label::textColourId, text);
    status.setTitle ("Preset browser status");

    for (auto* part : std::initializer_list<juce::Component*> { &searchBox, &categoryFilter, &favouritesOnly, &list, &favouriteButton,
                                                                &categoryChoice, &importButton, &exportButton, &closeButton, &status })
        addAndMakeVisible (*part);
    for (auto* toggle : { &favouritesOnly, &favouriteButton })
        toggle->setColour (juce::ToggleButton::textColourId, text);

    // Fills the list for the first time; with nothing picked yet, it also disables the controls
    // that need a preset.
    refresh();
}

PresetBrowser::~PresetBrowser()
{
    // The list asks its model for rows, so it is cut off before the browser's parts are taken
    // down.
    list.setModel (nullptr);
}

void PresetBrowser::paint (juce::Graphics& g)
{
    g.setColour (background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

void PresetBrowser::resized()
{
    auto area = getLocalBounds().reduced (margin);
    // Takes a row of 22 pixels and then a gap of 3, so the first row starts at y 6 and the second
    // at 31.
    const auto row = [&area] { auto taken = area.removeFromTop (rowHeight); area.removeFromTop (margin / 2); return taken; };

    auto top = row();
    closeButton.setBounds (top.removeFromRight (50));
    searchBox.setBounds (top.withTrimmedRight (margin));

    auto filters = row();
    categoryFilter.setBounds (filters.removeFromLeft (filters.getWidth() / 2).withTrimmedRight (margin));
    favouritesOnly.setBounds (filters);

    // From here the rows are taken from the bottom up: status, files, then the picked preset's
    // controls. The list gets what remains, so it alone grows with the browser's height.
    status.setBounds (area.removeFromBottom (rowHeight));
    auto files = area.removeFromBottom (rowHeight);
    importButton.setBounds (files.removeFromLeft (files.getWidth() / 2).withTrimmedRight (margin / 2));
    exportButton.setBounds (files.withTrimmedLeft (margin / 2));
    area.removeFromBottom (margin / 2);
    auto chosen = area.removeFromBottom (rowHeight);
    favouriteButton.setBounds (chosen.removeFromLeft (chosen.getWidth() / 2));
    categoryChoice.setBounds (chosen);
    area.removeFromBottom (margin / 2);

    list.setBounds (area);
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    // Escape runs the close button's own handler, so both do the same even if that handler is
    // replaced.
    if (key.isKeyCode (juce::KeyPress::escapeKey) && closeButton.onClick)
    {
        closeButton.onClick();
        return true;
    }
    return false;
}

PresetSearch::Query PresetBrowser::query() const
{
    return { searchBox.getText(), categoryShownIn (categoryFilter), favouritesOnly.getToggleState() };
}

// The preset picked stays picked while the list around it changes.
void PresetBrowser::refresh()
{
    // Read before `found` is replaced, because the selected row would point at a different preset
    // in the new results.
    const auto wasPicked = pickedName();
    const auto stars = favourites.all();

    std::vector<PresetSearch::Entry> entries;
    for (const auto& name : presets.getPresetList())
        entries.push_back ({ name, presets.categoryOf (name), stars.contains (name) });
    found = PresetSearch::find (entries, query());

    {
        // Narrowing a search can move the picked preset from row 5 to row 2. That changes the
        // selection but is no new choice, so `onChoose` must stay silent.
        const juce::ScopedValueSetter<bool> quiet (refilling, true);
        // Comes before the pick, since the list ignores a row beyond the count it last read.
        list.updateContent();
        pick (wasPicked);
    }
    // The same rows may now hold other names or stars, and the selected row number may not have
    // changed, so both the list and the controls are updated regardless.
    list.repaint();
    showPicked();
}

juce::String PresetBrowser::pickedName() const
{
    // The row is -1 when nothing is selected, and may lie past the end of `found` while the list
    // is being refilled; both give an empty name.
    const auto row = list.getSelectedRow();
    return juce::isPositiveAndBelow (row, (int) found.size()) ? found[(size_t) row].name : juce::String();
}

void PresetBrowser::pick (const juce::String& name)
{
    const auto at = std::find_if (found.begin(), found.end(), [&name] (const auto& entry) { return entry.name == name; });
    // A preset the filters have hidden is no longer picked.
    if (at == found.end())
        list.deselectAllRows();
    else
        list.selectRow ((int) std::distance (found.begin(), at));
}

void PresetBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may ask for rows past the last one to fill its height.
    if (! juce::isPositiveAndBelow (row, (int) found.size()))
        return;
    const auto& entry = found[(size_t) row];
    g.setColour (selected ? picked : text);
    g.setFont ((float) height * 0.7f);
    // In a list 200 wide, the category takes 150 to 196 and the name is cut short near 154. Names
    // without a star get spaces instead, to keep them roughly in line.
    g.drawText ((entry.favourite ? juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85 ")) : juce::String ("   ")) + entry.name,
                4, 0, width * 3 / 4, height, juce::Justification::centredLeft, true);
    g.setColour (text.withAlpha (0.6f));
    g.drawText (entry.category, width * 3 / 4, 0, width / 4 - 4, height, juce::Justification::centredRight, true);
}

// What a screen reader says of a row: the name, then the star and category.
juce::String PresetBrowser::getNameForRow (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) found.size()))
        return {};
    const auto& entry = found[(size_t) row];
    return entry.name + (entry.favourite ? ", favourite" : "") + (entry.category.isNotEmpty() ? ", " + entry.category : juce::String());
}

void PresetBrowser::selectedRowsChanged (int)
{
    showPicked();
    // Losing the selection gives an empty name and is not reported as a choice.
    if (! refilling && onChoose && pickedName().isNotEmpty())
        onChoose (pickedName());
}

void PresetBrowser::showPicked()
{
    const auto name = pickedName();
    const bool anything = name.isNotEmpty();
    for (auto* part : std::initializer_list<juce::Component*> { &favouriteButton, &categoryChoice, &exportButton })
        part->setEnabled (anything);
    // The star and category are set without notification, so showing a preset does not write them
    // back through `starPicked` or `categorisePicked`.
    favouriteButton.setToggleState (anything && favourites.contains (name), juce::dontSendNotification);
    showCategory (categoryChoice, anything ? presets.categoryOf (name) : juce::String());
}

void PresetBrowser::starPicked()
{
    const auto name = pickedName();
    // The button has already flipped when its click handler runs, so its state is the one wanted.
    if (name.isNotEmpty() && ! favourites.set (name, favouriteButton.getToggleState()))
        say ("The star could not be kept: the settings file cannot be written");
    // Rereads the favourites, so the button shows what they report. With the favourites filter on,
    // a preset that lost its star drops out of the list and is no longer picked.
    refresh();
}

void PresetBrowser::categorisePicked()
{
    const auto name = pickedName();
    // Choosing the first item passes an empty category. The refresh below puts the box back to
    // what the store reports if the change was refused.
    if (name.isNotEmpty() && ! presets.setCategory (name, categoryShownIn (categoryChoice)))
        say ("\"" + name + "\" could not be given a category");
    refresh();
}

// A preset of the same name is replaced only once the player says so.
void PresetBrowser::importFile (const juce::File& file, bool mayReplace)
{
    const auto name = PresetManager::importedName (file);
    switch (presets.importPreset (file, mayReplace))
    {
        case PresetManager::Import::kept:
            say ("Imported \"" + name + "\"");
            if (onPresetsChanged)
                onPresetsChanged();
            // The new preset must be in `found` before it can be picked by name.
            refresh();
            {
                // Picked quietly because `onChoose` is called below. That call is made even when
                // the current search hides the new preset, and without the guard a visible one
                // would be chosen twice.
                const juce::ScopedValueSetter<bool> quiet (refilling, true);
                pick (name);
            }
            if (onChoose)
                onChoose (name);
            break;
        case PresetManager::Import::wouldReplace:
            // Nothing has been replaced at this point. A yes runs the import again with
            // `mayReplace` set; a no leaves the stored preset as it is. The file is captured by
            // value because the answer comes after this call has returned.
            askQuestion ("Replace the preset \"" + name + "\" with the one in " + file.getFileName() + "?",
                         [safe = SafePointer<PresetBrowser> (this), file] (bool yes)
                         {
                             if (safe != nullptr && yes)
                                 safe->importFile (file, true);
                         });
            break;
        case PresetManager::Import::notAPreset: say (file.getFileName() + " is not a Crumbotron preset"); break;
        case PresetManager::Import::notWritten: say ("\"" + name + "\" could not be written to the preset folder"); break;
    }
}

void PresetBrowser::exportPicked (const juce::File& target)
{
    const auto name = pickedName();
    // A target named Bass becomes Bass.xml, while Bass.xml and Bass.XML are kept as they are.
    const auto file = target.hasFileExtension ("xml") ? target : target.withFileExtension ("xml");
    say (presets.exportPreset (name, file) ? "Exported \"" + name + "\" to " + file.getFileName()
                                           : "\"" + name + "\" could not be written to " + file.getFullPathName());
}

void PresetBrowser::say (const juce::String& message)
{
    status.setText (message, juce::dontSendNotification);
}

void PresetBrowser::askWithJuceWindows (FilePurpose purpose, const juce::String& suggestedName, std::function<void (juce::File)> chosen,
                                        std::unique_ptr<juce::FileChooser>& fileChooser)
{
    const bool importing = purpose == FilePurpose::import;
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // Held by the caller, since destroying a chooser closes its dialog. Opening another replaces
    // the earlier one. An import starts in the documents folder, and an export of Bass suggests
    // Bass.xml there.
    fileChooser = std::make_unique<juce::FileChooser> (importing ? "Import a preset file" : "Export the preset",
                                                       importing ? folder : folder.getChildFile (suggestedName + ".xml"), "*.xml");
    const auto flags = importing ? juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                 : juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                       | juce::FileBrowserComponent::warnAboutOverwriting;
    fileChooser->launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& done)
    {
        // A cancelled dialog returns an empty file, and then `chosen` is not called at all.
        if (const auto file = done.getResult(); file != juce::File())
            chosen (file);
    });
}

void PresetBrowser::questionInJuceWindow (const juce::String& question, std::function<void (bool)> answered)
{
    // Returns at once and calls back when the box closes. A result of 0 is the second button or a
    // dismissal, so anything but a clear Replace counts as no.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Replace a preset", question, "Replace", "Keep it",
                                        nullptr, juce::ModalCallbackFunction::create ([answered = std::move (answered)] (int result)
                                        { answered (result != 0); }));
}
