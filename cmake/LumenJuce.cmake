# One static library with all JUCE modules the project uses, compiled once. Only the modules
# the code includes: the plug-in, audio-utility and extra-GUI modules are among the largest to
# compile and nothing here uses them.
add_library(lumen_juce STATIC)
target_link_libraries(lumen_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_dsp
  PUBLIC
    juce::juce_recommended_config_flags
    PkgConfig::LUMEN_AUDIO_CODECS
    PkgConfig::LUMEN_IMAGE_CODECS
    Threads::Threads)

# The GUI module is compiled through app/IdleWindowPeer.cpp, which adds the idle window to it.
set_source_files_properties(${JUCE_MODULES_DIR}/juce_gui_basics/juce_gui_basics.cpp PROPERTIES HEADER_FILE_ONLY ON)
target_sources(lumen_juce PRIVATE ${PROJECT_SOURCE_DIR}/app/IdleWindowPeer.cpp)

# An idle program should sleep. The framework's timer thread wakes every 100 ms even when no
# timer runs at all, and its Linux message loop every 2 s without a message. The events module is
# compiled from a copy whose two sources below sleep until there is something to do (the
# thread and the loop are woken when a timer starts or a message arrives); its other sources
# are the installed ones.
set(LUMEN_EVENTS_DIR ${CMAKE_BINARY_DIR}/lumen_juce_events)
function(lumen_patch_events_source relative)
  file(READ ${JUCE_MODULES_DIR}/juce_events/${relative} text)
  # Pairs of texts (the sources hold semicolons, so the arguments are read one by one).
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 1 ${last} 2)
    math(EXPR j "${i} + 1")
    set(old "${ARGV${i}}")
    set(new "${ARGV${j}}")
    string(FIND "${text}" "${old}" at)
    if(at LESS 0)
      message(FATAL_ERROR "juce_events/${relative} no longer reads as expected: review cmake/LumenJuce.cmake")
    endif()
    string(REPLACE "${old}" "${new}" text "${text}")
  endforeach()
  file(WRITE ${LUMEN_EVENTS_DIR}/${relative}.new "${text}")
  file(COPY_FILE ${LUMEN_EVENTS_DIR}/${relative}.new ${LUMEN_EVENTS_DIR}/${relative} ONLY_IF_DIFFERENT)
endfunction()
# With no timer at all the thread sleeps until a timer starts, and counts the countdowns from
# its waking, so that the time it slept is not taken off the new timer.
lumen_patch_events_source(timers/juce_Timer.cpp
  "if (timers.empty())\n            return 1000;"
  "if (timers.empty())\n            return std::numeric_limits<int>::max();"
  "wait (jlimit (1, 100, timeUntilFirstTimer));"
  "if (timeUntilFirstTimer == std::numeric_limits<int>::max())\n            {\n                wait (60000);\n                lastTime = Time::getMillisecondCounter();\n            }\n            else\n            {\n                wait (jlimit (1, 100, timeUntilFirstTimer));\n            }")
lumen_patch_events_source(native/juce_linux_Messaging.cpp
  "runLoop->sleepUntilNextEvent (2000);" "runLoop->sleepUntilNextEvent (60000);")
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
