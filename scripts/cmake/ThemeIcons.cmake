# The programs' symbols come from one freedesktop icon theme, Breeze (Debian's breeze-icon-theme,
# installed by scripts/install-deps), by icon name, and are packed into the programs' resources at
# build time, so no program depends on the desktop's theme. Each icon is taken at the two sizes
# the theme draws for menus (16) and tool bars (22); where the theme has only one, that one is
# taken for both and scaled.
set(TESSARYN_ICON_THEME "/usr/share/icons/breeze")
if(NOT EXISTS "${TESSARYN_ICON_THEME}/index.theme")
    message(FATAL_ERROR "The icon theme ${TESSARYN_ICON_THEME} is missing: run scripts/install-deps")
endif()
set(TESSARYN_ICON_SIZES 16 22)

# tessaryn_theme_icon(<out-var> <name> <size>): the theme's file of icon <name> at <size>, else at
# the nearest size it has; a name the theme lacks stops the configuration.
function(tessaryn_theme_icon out name size)
    set(sizes ${size} 22 16 24 32 48 64)
    list(REMOVE_DUPLICATES sizes)
    foreach(candidate ${sizes})
        file(GLOB found "${TESSARYN_ICON_THEME}/*/${candidate}/${name}.svg")
        if(found)
            list(GET found 0 file)
            get_filename_component(file "${file}" REALPATH)
            set(${out} "${file}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "The icon theme has no icon named ${name}")
endfunction()

# tessaryn_theme_icon_entries(<out-var> <format> <names>...): <format> once for each icon and
# size, with @alias@ (the resource alias "icon/<size>/<name>.svg") and @path@ (the theme's file)
# filled in.
function(tessaryn_theme_icon_entries out format)
    set(text "")
    foreach(name ${ARGN})
        foreach(size ${TESSARYN_ICON_SIZES})
            tessaryn_theme_icon(path ${name} ${size})
            set(alias "icon/${size}/${name}.svg")
            string(CONFIGURE "${format}" entry @ONLY)
            string(APPEND text "${entry}")
        endforeach()
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# tessaryn_theme_icon_list(<file> <names>...): writes <file>, a line per icon and size: the
# resource alias, a tab and the theme's file.
function(tessaryn_theme_icon_list file)
    tessaryn_theme_icon_entries(lines "@alias@\t@path@\n" ${ARGN})
    file(CONFIGURE OUTPUT "${file}" CONTENT "${lines}" @ONLY)
endfunction()

# tessaryn_theme_icons(<target> <names>...): compiles the named icons into <target> under the
# resource path ":/icon/<size>/<name>.svg".
function(tessaryn_theme_icons target)
    tessaryn_theme_icon_entries(files "<file alias=\"@alias@\">@path@</file>\n" ${ARGN})
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_icons.qrc")
    file(CONFIGURE OUTPUT "${file}"
         CONTENT "<RCC>\n<qresource prefix=\"/\">\n${files}</qresource>\n</RCC>\n" @ONLY)
    target_sources(${target} PRIVATE "${file}")
endfunction()

# The theme's licence (LGPL 3 or later) goes with every release that carries its symbols.
install(FILES /usr/share/doc/breeze-icon-theme/copyright
        DESTINATION share/doc/tessaryn RENAME breeze-icons.copyright)
