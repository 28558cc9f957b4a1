#pragma once
// The project's source folder, where tests find their fixtures, the README and the pinned npm
// packages. Answered at run time rather than spelled into every test's compile command, so that a
// test file compiled in one clone is the same compile in another and the compiler cache serves it.
#include <string>

namespace vesk_testing {

const std::string& source_dir();

}  // namespace vesk_testing
