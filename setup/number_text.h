// A number shown as text the way the dialogs show numbers: whole numbers as
// plain digits ("1000", "0"), others with their fraction ("12.5").
#pragma once

#include <string>

std::string NumberText(double value);
