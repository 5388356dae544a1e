# vorblix_require_no_sdl(TARGET...): stops the configure when one of the
# targets links SDL, itself or through any library it links, and names the
# chain of libraries that brings it in. The core (log, ROM set, machine,
# rules, translated routines) and its tests must build without SDL; a target
# that is not defined in this build (a folder left out on Windows) is
# skipped. Any link item whose name holds "SDL2" counts: the imported targets
# as well as a library file or flag named directly.
function(vorblix_require_no_sdl)
    foreach(start IN LISTS ARGN)
        if(NOT TARGET ${start})
            continue()
        endif()
        set(queue ${start})
        set(chains ${start})
        set(seen "")
        while(queue)
            list(POP_FRONT queue item)
            list(POP_FRONT chains chain)
            if(item MATCHES "SDL2")
                message(FATAL_ERROR "${start} must build and link without SDL, but it links ${item} "
                                    "(${chain}). Keep SDL calls in the libraries above the core "
                                    "(log/sdl, romset/sdl, video, sound, controls, app).")
            endif()
            if(NOT TARGET "${item}" OR item IN_LIST seen)
                continue()
            endif()
            list(APPEND seen ${item})
            get_target_property(aliased ${item} ALIASED_TARGET)
            if(aliased)
                set(target ${aliased})
            else()
                set(target ${item})
            endif()
            get_target_property(type ${target} TYPE)
            set(links "")
            if(NOT type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(direct ${target} LINK_LIBRARIES)
                if(direct)
                    list(APPEND links ${direct})
                endif()
            endif()
            get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
            if(interface)
                list(APPEND links ${interface})
            endif()
            foreach(link IN LISTS links)
                # Items from another folder's target_link_libraries carry
                # "::@" markers; private links of a static library are
                # wrapped in $<LINK_ONLY:...>.
                if(link STREQUAL "" OR link MATCHES "^::@")
                    continue()
                endif()
                if(link MATCHES "^\\$<LINK_ONLY:(.*)>$")
                    set(link "${CMAKE_MATCH_1}")
                endif()
                list(APPEND queue "${link}")
                list(APPEND chains "${chain} -> ${link}")
            endforeach()
        endwhile()
    endforeach()
endfunction()
