# Writes the build stamp header: the product's version texts and the build
# date and time (UTC; SOURCE_DATE_EPOCH is honoured for reproducible builds).
# Called at build time with -DOUTPUT=... -DVERSION=... -DRELEASE=... -DLEVEL=...
string(TIMESTAMP build_date "%b %d %Y" UTC)
string(TIMESTAMP build_date_time "%a %b %d %H:%M:%S UTC %Y" UTC)
string(TIMESTAMP build_time "%s" UTC)
string(TIMESTAMP build_id "%Y%m%d%H%M%S" UTC)
set(content "// Generated at build time; do not edit.
#pragma once
#define LIX_VERSION_TEXT \"${VERSION}\"
#define LIX_RELEASE_TEXT \"${RELEASE}\"
#define LIX_LEVEL_TEXT \"${LEVEL}\"
#define LIX_BUILD_DATE_TEXT \"${build_date}\"
#define LIX_BUILD_DATE_TIME_TEXT \"${build_date_time}\"
#define LIX_BUILD_IDENTIFIER \"lxb-${build_id}\"
#define LIX_BUILD_TIME ${build_time}ull
")
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
