// The hall's skin folder: the configuration's "skin" value ("skin" when it is not set) below the
// program directory. Every hall and launcher window takes its skin and pictures from there.
#pragma once

#include <string>

namespace zenvo::windows {

std::string HallSkinFolder();

}  // namespace zenvo::windows
