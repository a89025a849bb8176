#pragma once
// What GetFileInformationByHandle tells of an open file, without its volume's serial number: under Wine that
// call also asks for the volume's details, about 0.7 ms a file, three times what opening and reading a small
// note costs; listing 10,000 notes spent most of its time there.
#include <windows.h>

namespace dj {

// Fills info's attributes, times, size, link count and file index from the open file (dwVolumeSerialNumber
// stays 0); false with the system's error when any of them cannot be read. The handle needs
// FILE_READ_ATTRIBUTES.
bool ReadOpenFileInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION& info);

}  // namespace dj
