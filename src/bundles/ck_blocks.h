#pragma once
// Whether the shared blocks the survey-map windows stand on (image panel and output, address
// entry, helper routines) are in this tree. Until they are, the windows' units build without
// them and the factories give a notice window instead.
#if __has_include("viewer/image_panel.h") && __has_include("viewer/page_output.h") && \
    __has_include("viewer/measure.h") && __has_include("address/address_entry.h") && \
    __has_include("shell/c8_lib.h") && __has_include("shell/exif.h")
#define VZ_CK_WINDOWS 1
#else
#define VZ_CK_WINDOWS 0
#endif
