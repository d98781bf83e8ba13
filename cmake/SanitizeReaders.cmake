# The readers of outside files (DXF, HPGL, EXIF, GIS survey files) built with AddressSanitizer and UBSan, with only
# their tests: the fixtures the tests make and a bounded mutation loop over each reader. Any
# report of either sanitizer aborts the test. Configured by -DVZ_SANITIZE_READERS=ON in a build
# folder of its own (scripts/test.sh uses build-sanitize).
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

vz_library(platform DEPS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Concurrent
                         PkgConfig::SODIUM PkgConfig::XLSXWRITER PkgConfig::OPENJP2 JPEG::JPEG PkgConfig::ICU)
vz_library(gis DEPS vz_platform GDAL::GDAL PkgConfig::PROJ ZLIB::ZLIB)

enable_testing()
set(_env "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1")
# name, test source under tests/, extra sources (and, as in every test, Qt's settings kept in a
# folder of the test's)
function(vz_sanitized_test name source)
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/${source} ${PROJECT_SOURCE_DIR}/tests/qt_settings.cpp ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE vz_gis vz_platform Qt6::Test)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  add_test(NAME ${name} COMMAND ${name})
endfunction()
vz_sanitized_test(sanitized_cad_drawing platform/tst_cad_drawing.cpp)
vz_sanitized_test(sanitized_cad_fuzz platform/tst_cad_fuzz.cpp)
vz_sanitized_test(sanitized_exif shell/tst_exif.cpp ${PROJECT_SOURCE_DIR}/src/shell/exif.cpp)
# The small fixtures and the public test drawings of other DXF libraries.
vz_sanitized_test(sanitized_dxf_drawings platform/tst_dxf_drawings.cpp)
target_compile_definitions(sanitized_dxf_drawings PRIVATE VZ_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
# The survey-file reader on the fixtures written by other programs, and mutated copies of them.
vz_sanitized_test(sanitized_gis_reader gis/tst_reader.cpp)
vz_sanitized_test(sanitized_gis_fuzz gis/tst_fuzz.cpp)
target_compile_definitions(sanitized_gis_reader PRIVATE VZ_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
target_compile_definitions(sanitized_gis_fuzz PRIVATE VZ_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
set_tests_properties(sanitized_cad_drawing sanitized_exif sanitized_dxf_drawings sanitized_gis_reader PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 300)
set_tests_properties(sanitized_gis_fuzz PROPERTIES ENVIRONMENT "${_env};VZ_FUZZ_CASES=5000;VZ_FUZZ_MS=50000" TIMEOUT 300)
# A few thousand mutated inputs per reader, cut short at 50 s each.
set_tests_properties(sanitized_cad_fuzz PROPERTIES ENVIRONMENT "${_env};VZ_FUZZ_CASES=5000;VZ_FUZZ_MS=50000" TIMEOUT 300)
set_tests_properties(sanitized_exif PROPERTIES ENVIRONMENT "${_env};VZ_FUZZ_CASES=5000;VZ_FUZZ_MS=50000" TIMEOUT 300)
# The bounds of the survey-file reader, each at its limit and one past it.
vz_sanitized_test(sanitized_gis_bounds gis/tst_bounds.cpp)
target_compile_definitions(sanitized_gis_bounds PRIVATE VZ_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
set_tests_properties(sanitized_gis_bounds PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 600)
# Characters counted as Unicode counts them (the texts of a file are cut by them), and the code
# pages of ZIP entry names and of Shapefile tables.
vz_sanitized_test(sanitized_gis_characters gis/tst_characters.cpp)
vz_sanitized_test(sanitized_gis_code_pages gis/tst_code_pages.cpp)
target_compile_definitions(sanitized_gis_code_pages PRIVATE VZ_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
set_tests_properties(sanitized_gis_characters sanitized_gis_code_pages PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 300)
# A ZIP member's bytes inflated from its restart points, and points that are not the member's.
vz_sanitized_test(sanitized_gis_inflate_index gis/tst_inflate_index.cpp)
target_compile_definitions(sanitized_gis_inflate_index PRIVATE VZ_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
set_tests_properties(sanitized_gis_inflate_index PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 300)
# The model as the reader process hands it over, read back from damaged streams.
vz_sanitized_test(sanitized_gis_model_io gis/tst_model_io.cpp)
target_compile_definitions(sanitized_gis_model_io PRIVATE VZ_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
set_tests_properties(sanitized_gis_model_io PROPERTIES ENVIRONMENT "${_env};VZ_FUZZ_CASES=5000" TIMEOUT 300)
