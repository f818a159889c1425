// The temporary folder of a test.
#include "support/ScratchFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

CScratchFolder::CScratchFolder()
{
    // mkdtemp replaces the six X's in place, so `pattern` becomes the name of the folder it made.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelbra-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

CScratchFolder::~CScratchFolder()
{
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, error);
}
