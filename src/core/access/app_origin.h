// The origin under which the web views load the program's own front end: the program's URL
// scheme "qorvex" with the host "localhost". Asset requests are paths below it.
#pragma once

namespace qorvex {

inline constexpr char kAppOrigin[] = "qorvex://localhost";

}  // namespace qorvex
