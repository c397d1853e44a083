# Helpers for targets that use Qt. AUTOMOC/AUTORCC only on those targets, so
# the Qt-free core builds without Qt installed.
function(vireo_qt_target target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON AUTOUIC OFF)
endfunction()
