# Writes a C++ source holding PNG files as byte arrays and a function that
# registers them. Run by kelbra_embed_images (EmbedResources.cmake).
string(REPLACE "|" ";" entries "${IMAGES}")
set(arrays "")
set(table "")
foreach(entry IN LISTS entries)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 id)
  list(GET parts 1 file)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(APPEND arrays "const std::uint8_t kImage${id}[] = {${bytes}};\n")
  string(APPEND table "    { ${id}, kImage${id}, ${size} },\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from PNG files by kelbra_embed_images; do not edit.
#include \"platform/gui/Resources.h\"

#include <cstdint>

namespace {
${arrays}
const CImageResource kImages[] = {
${table}};
}

void ${FUNCTION}() { RegisterImageResources(kImages); }
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
