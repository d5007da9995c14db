#pragma once

#include "PresetFavourites.h"
#include "PresetSearch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PresetManager;

// Finding and keeping presets, opened from the preset bar: a search field,
// a category to show, favourites only or all, the list found (favourites
// first), and for the preset picked in it a star, its category and export,
// with import beside. Picking a preset, by mouse or arrow keys, plays it
// through `onChoose`.
class PresetBrowser : public juce::Component,
                      private juce::ListBoxModel
{
public:
    PresetBrowser (const PresetManager& store, PresetFavourites favourites);
    ~PresetBrowser() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    // Reads the folder, the stars and the categories again and lists what the query finds.
    void refresh();

    const std::vector<PresetSearch::Entry>& listed() const { return found; }
    juce::String pickedName() const;
    void pick (const juce::String& name);

    // The preset chosen, to be played and shown; the folder changed by an import.
    std::function<void (const juce::String&)> onChoose;
    std::function<void()> onPresetsChanged;

    // How a file is asked for, and a question put: by default JUCE's own
    // windows, without waiting; a test puts its own answers here.
    enum class FilePurpose { import, exportTo };
    using FileAsker = std::function<void (FilePurpose, const juce::String& suggestedName, std::function<void (juce::File)> chosen)>;
    using QuestionAsker = std::function<void (const juce::String& question, std::function<void (bool yes)> answered)>;
    FileAsker askForFile;
    QuestionAsker askQuestion;

    juce::TextEditor searchBox;
    juce::ComboBox categoryFilter;
    juce::ToggleButton favouritesOnly { "Favourites only" };
    juce::ListBox list { "Presets found", this };
    juce::ToggleButton favouriteButton { "Favourite" };
    juce::ComboBox categoryChoice;
    juce::TextButton importButton { "Import..." }, exportButton { "Export..." }, closeButton { "Close" };
    juce::Label status;

private:
    int getNumRows() override { return (int) found.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::String getNameForRow (int row) override;

    PresetSearch::Query query() const;
    void showPicked();
    void starPicked();
    void categorisePicked();
    void importFile (const juce::File& file, bool mayReplace = false);
    void exportPicked (const juce::File& target);
    void say (const juce::String& text);

    static void askWithJuceWindows (FilePurpose purpose, const juce::String& suggestedName, std::function<void (juce::File)> chosen,
                                    std::unique_ptr<juce::FileChooser>& chooser);
    static void questionInJuceWindow (const juce::String& question, std::function<void (bool)> answered);

    const PresetManager& presets;
    const PresetFavourites favourites;
    std::vector<PresetSearch::Entry> found;
    std::unique_ptr<juce::FileChooser> chooser;
    bool refilling = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
