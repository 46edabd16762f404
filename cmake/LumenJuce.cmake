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

# The GUI module is compiled through app/IdleWindowPeer.cpp, which adds the idle window to it.
set_source_files_properties(${JUCE_MODULES_DIR}/juce_gui_basics/juce_gui_basics.cpp PROPERTIES HEADER_FILE_ONLY ON)
target_sources(lumen_juce PRIVATE ${PROJECT_SOURCE_DIR}/app/IdleWindowPeer.cpp)

# The framework's timer thread wakes every 100 ms even when no timer is due, which keeps an idle
# program busy. The events module is compiled from a copy whose timer thread sleeps until the
# next timer is due (at most a second with no timer). Its other sources are the installed ones.
set(LUMEN_EVENTS_DIR ${CMAKE_BINARY_DIR}/lumen_juce_events)
file(READ ${JUCE_MODULES_DIR}/juce_events/timers/juce_Timer.cpp LUMEN_TIMER_SOURCE)
set(LUMEN_TIMER_WAIT "wait (jlimit (1, 100, timeUntilFirstTimer));")
string(FIND "${LUMEN_TIMER_SOURCE}" "${LUMEN_TIMER_WAIT}" LUMEN_TIMER_WAIT_AT)
if(LUMEN_TIMER_WAIT_AT LESS 0)
  message(FATAL_ERROR "The framework's timer thread no longer reads as expected: review cmake/LumenJuce.cmake")
endif()
string(REPLACE "${LUMEN_TIMER_WAIT}" "wait (jmax (1, timeUntilFirstTimer));" LUMEN_TIMER_SOURCE "${LUMEN_TIMER_SOURCE}")
file(WRITE ${LUMEN_EVENTS_DIR}/timers/juce_Timer.cpp.new "${LUMEN_TIMER_SOURCE}")
file(COPY_FILE ${LUMEN_EVENTS_DIR}/timers/juce_Timer.cpp.new ${LUMEN_EVENTS_DIR}/timers/juce_Timer.cpp ONLY_IF_DIFFERENT)
file(COPY_FILE ${JUCE_MODULES_DIR}/juce_events/juce_events.cpp ${LUMEN_EVENTS_DIR}/juce_events.cpp ONLY_IF_DIFFERENT)
set_source_files_properties(${JUCE_MODULES_DIR}/juce_events/juce_events.cpp PROPERTIES HEADER_FILE_ONLY ON)
target_sources(lumen_juce PRIVATE ${LUMEN_EVENTS_DIR}/juce_events.cpp)
set_source_files_properties(${LUMEN_EVENTS_DIR}/juce_events.cpp PROPERTIES
  INCLUDE_DIRECTORIES ${JUCE_MODULES_DIR}/juce_events)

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
