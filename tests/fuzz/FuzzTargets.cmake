# The fuzz targets, each listed once: the libFuzzer builds (tests/fuzz) and the replay of their
# saved corpora under ctest (tests) both read this list. Name, source, then any further folders
# of inputs the replay runs besides the target's saved corpus.
set(VANTREL_FUZZ_TARGETS
    "fuzz_extract_links|FuzzExtractLinks.cpp|"
    "fuzz_pos_text_from|FuzzPosTextFrom.cpp|"
    "fuzz_page_charset|FuzzPageCharset.cpp|"
    "fuzz_thorough_links|FuzzThoroughLinks.cpp|data/thorough"
    "fuzz_script_pictures|FuzzScriptPictures.cpp|"
    "fuzz_picture_header|FuzzPictureHeader.cpp|data/pictures"
    "fuzz_save_name|FuzzSaveName.cpp|")

# Sets <prefix>_name, <prefix>_source and <prefix>_inputs from one row of the list.
macro(vantrel_fuzz_row row prefix)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 ${prefix}_name)
    list(GET fields 1 ${prefix}_source)
    list(GET fields 2 ${prefix}_inputs)
endmacro()
