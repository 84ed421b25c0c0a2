# zelk_add_text_resources(TARGET NAME RESOURCES id1 file1 id2 file2 ...)
# Embeds each UTF-8 file as a numbered TEXT resource (UTF-16LE with byte-order mark, CR LF
# line ends) into a static library that the resource loader reads.
function(zelk_add_text_resources target)
    cmake_parse_arguments(ARG "" "" "RESOURCES" ${ARGN})
    set(outputs)
    set(table_entries)
    set(externs)
    list(LENGTH ARG_RESOURCES count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET ARG_RESOURCES ${i} id)
        list(GET ARG_RESOURCES ${j} file)
        set(src ${CMAKE_CURRENT_SOURCE_DIR}/${file})
        set(out ${CMAKE_CURRENT_BINARY_DIR}/text_resource_${id}.cpp)
        add_custom_command(OUTPUT ${out}
            COMMAND embed_text ${src} ${out} kTextResource${id}
            DEPENDS embed_text ${src}
            COMMENT "Embedding text resource ${id}")
        list(APPEND outputs ${out})
        string(APPEND externs "extern const unsigned char kTextResource${id}[];\nextern const unsigned long kTextResource${id}Size;\n")
        string(APPEND table_entries "    {${id}, kTextResource${id}, kTextResource${id}Size},\n")
    endforeach()
    set(table ${CMAKE_CURRENT_BINARY_DIR}/text_resource_table.cpp)
    file(WRITE ${table}.in
        "// Generated: the table of embedded TEXT resources.\n"
        "#include \"platform/EmbeddedResources.h\"\n"
        "${externs}"
        "const EmbeddedTextResource kEmbeddedTextResources[] = {\n${table_entries}    {0, nullptr, 0}};\n")
    configure_file(${table}.in ${table} COPYONLY)
    add_library(${target} STATIC ${outputs} ${table})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()
