set(CRUMBOTRON_RECORDINGS
    ${PROJECT_SOURCE_DIR}/Resources/samples/ahdonai.wav
    ${PROJECT_SOURCE_DIR}/Resources/samples/ehyeh.wav
    ${PROJECT_SOURCE_DIR}/Resources/samples/shadai.wav
    ${PROJECT_SOURCE_DIR}/Resources/samples/yawhe.wav
)
file(GLOB CRUMBOTRON_FACTORY_PRESET_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Resources/presets/*.xml")

# The order here is the order of BinaryData::namedResourceList.
juce_add_binary_data(CrumbotronData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        ${PROJECT_SOURCE_DIR}/Resources/images/background.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_tune.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_pulsewidth.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_cutoff.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_resonance.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_lforate.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_glitch.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_release.png
        ${PROJECT_SOURCE_DIR}/Resources/images/switch_wave_select.png
        ${PROJECT_SOURCE_DIR}/Resources/images/switch_chaos_mode.png
        ${CRUMBOTRON_RECORDINGS}
        ${PROJECT_SOURCE_DIR}/Resources/images/icon_save.png
        ${PROJECT_SOURCE_DIR}/Resources/images/icon_trash.png
        ${CRUMBOTRON_FACTORY_PRESET_FILES}
        ${PROJECT_SOURCE_DIR}/Resources/images/lamp_lit.png
        ${PROJECT_SOURCE_DIR}/Resources/images/background_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_tune_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_pulsewidth_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_cutoff_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_resonance_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_lforate_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_glitch_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_release_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/switch_wave_select_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/switch_chaos_mode_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/icon_save_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/icon_trash_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/lamp_lit_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_glidetime.png
        ${PROJECT_SOURCE_DIR}/Resources/images/switch_glide.png
        ${PROJECT_SOURCE_DIR}/Resources/images/switch_legato.png
        ${PROJECT_SOURCE_DIR}/Resources/images/switch_lfo_sync.png
        ${PROJECT_SOURCE_DIR}/Resources/images/knob_glidetime_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/switch_glide_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/switch_legato_2x.png
        ${PROJECT_SOURCE_DIR}/Resources/images/switch_lfo_sync_2x.png)
set_target_properties(CrumbotronData PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The sound alone, for the LV2 plug-in binary, which has no editor to draw.
juce_add_binary_data(CrumbotronSoundData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${CRUMBOTRON_RECORDINGS} ${CRUMBOTRON_FACTORY_PRESET_FILES})
set_target_properties(CrumbotronSoundData PROPERTIES POSITION_INDEPENDENT_CODE ON)
