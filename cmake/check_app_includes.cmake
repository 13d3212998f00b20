# The Qt application meets the station logic through the ground (the Panel, the ports and
# the state types it renders), the top's one face, the models of its side windows and
# dialogs, and the formats its ports speak (the serial line's frames and names, the
# laboratory server's rows, a printed page's flow). Any other include of src/ by app/ stops
# the build, naming the file and the header.
#
#   cmake -DAPP_DIR=<app folder> -P check_app_includes.cmake
set(layers core link measure config records procedures verification station)
set(allowed
  station/station_face.h
  # the side windows' and dialogs' models
  config/dialog_model.h
  config/config_dialog.h
  config/lin_dialog.h
  config/regulator_dialog.h
  records/curves_window.h
  verification/verification_window.h
  measure/chart_scaling.h
  # the formats the ports speak
  link/port_selection.h
  link/reply_assembler.h
  records/laboratory_delivery.h
  records/laboratory_curves.h
  records/laboratory_reasons.h
  records/protocol_flow.h)
string(JOIN "|" layer_pattern ${layers})
file(GLOB app_files ${APP_DIR}/*.cpp ${APP_DIR}/*.h)
set(refused "")
foreach(file IN LISTS app_files)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"(${layer_pattern})/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*$" "\\1" header "${line}")
    if(header MATCHES "^core/")
      continue()
    endif()
    list(FIND allowed "${header}" at)
    if(at EQUAL -1)
      get_filename_component(name ${file} NAME)
      string(APPEND refused "\n  app/${name}: ${header}")
    endif()
  endforeach()
endforeach()
if(refused)
  message(FATAL_ERROR "app/ includes station logic past the face (see cmake/check_app_includes.cmake):${refused}")
endif()
