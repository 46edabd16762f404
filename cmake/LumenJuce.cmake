# One static library with all JUCE modules the project uses, compiled once.
add_library(lumen_juce STATIC)
target_link_libraries(lumen_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_utils juce::juce_audio_processors juce::juce_dsp
  PUBLIC
    juce::juce_recommended_config_flags
    PkgConfig::LUMEN_AUDIO_CODECS
    PkgConfig::LUMEN_IMAGE_CODECS
    Threads::Threads)

target_compile_definitions(lumen_juce
  PUBLIC
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_PLUGINHOST_VST3=0
    JUCE_PLUGINHOST_AU=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
  INTERFACE
    $<TARGET_PROPERTY:lumen_juce,COMPILE_DEFINITIONS>)

target_include_directories(lumen_juce INTERFACE
  $<TARGET_PROPERTY:lumen_juce,INCLUDE_DIRECTORIES>)

set_target_properties(lumen_juce PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  VISIBILITY_INLINES_HIDDEN ON
  C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden)
