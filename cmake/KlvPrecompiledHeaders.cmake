# Precompiled headers for the heavy shared includes: Qt's widget headers and
# GoogleTest. Each set is compiled once, in the first target that asks for it,
# and the others reuse that one (REUSE_FROM): every target of a build has the
# same compiler flags, and the definitions that differ (QT_*_LIB, the test
# programs' paths) are not used by these headers. ccache keeps the .gch like
# any object (scripts/build.sh sets the sloppiness it needs for that).
option(KLV_PCH "Precompile the Qt headers of the window code" ON)
# The test programs' sets (GoogleTest, and Qt's widgets for the window tests).
option(KLV_PCH_TESTS "Precompile the GoogleTest (and Qt) headers of the tests" ON)

set(klv_pch_std <algorithm> <chrono> <cstdint> <functional> <map> <memory> <optional> <string>
    <vector>)
set(klv_pch_test <gtest/gtest.h> <filesystem> <fstream> <sstream> <thread>)
set(klv_pch_qt <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDir> <QFileInfo>
    <QGridLayout> <QHBoxLayout> <QIcon> <QImage> <QLabel> <QLineEdit> <QMenu> <QMessageBox>
    <QPainter> <QPushButton> <QString> <QTimer> <QToolBar> <QVBoxLayout> <QWidget>)
set(KLV_PCH_SET_test ${klv_pch_std} ${klv_pch_test})
set(KLV_PCH_SET_qt ${klv_pch_std} ${klv_pch_qt})
set(KLV_PCH_SET_qttest ${klv_pch_std} ${klv_pch_test} ${klv_pch_qt})

# klv_precompile(SET target...): the targets use the precompiled headers of
# SET (test, qt or qttest).
function(klv_precompile set)
    if(NOT KLV_PCH)
        return()
    endif()
    foreach(target ${ARGN})
        get_property(anchor GLOBAL PROPERTY klv_pch_anchor_${set})
        if(anchor)
            target_precompile_headers(${target} REUSE_FROM ${anchor})
        else()
            target_precompile_headers(${target} PRIVATE ${KLV_PCH_SET_${set}})
            set_property(GLOBAL PROPERTY klv_pch_anchor_${set} ${target})
        endif()
    endforeach()
endfunction()

# Every test program and test library below dir: the Qt set for those that
# link a window library or Qt's widgets, the plain one for those without Qt.
# A program on Qt's GUI module alone takes neither: it has no widget headers
# for the one, and Qt's position-independent code does not match the other
# (GCC uses a precompiled set only under the flags it was made with).
function(klv_precompile_tests dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        get_property(more DIRECTORY ${sub} PROPERTY BUILDSYSTEM_TARGETS)
        list(APPEND targets ${more})
    endforeach()
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
            continue()
        endif()
        get_target_property(links ${target} LINK_LIBRARIES)
        if(links MATCHES "(klv_qt|tarvik_ui|pelmara_ui|Qt6::Widgets)")
            klv_precompile(qttest ${target})
        elseif(links MATCHES "Qt6::")
            continue()
        else()
            klv_precompile(test ${target})
        endif()
    endforeach()
endfunction()
