// Readers of the column-definition file: one line per field, "start length
// name", with comment lines beginning with "*". Reader B lists what it reads
// to listFile; readers C and D keep the names; reader D also reads a layer
// start and length before the name. Every error ends the process.
#pragma once

#include <string>

#include "recordlib/lineio.h"

constexpr int maxDefinitions = 4096;

// Opens the column-definition file of a program's first argument. A failure
// writes "InputColumnInfo File open error NAME errno=N" and ends the run
// with status 1.
int openColumnInfo(const char* path);

// A file name as written into a "*" comment line of a definition file: each
// CR or LF becomes '?', so the name cannot end its line and start a field.
std::string nameOnOneLine(const char* name);

int vekSetFldInfoB(platform::InStream* defFile, platform::OutStream* listFile, int maxFields,
                   int firstOutPos, int* requiredLength, int* start, int* length, int* outPos);

int vekSetFldInfoC(platform::InStream* defFile, platform::OutStream* listFile, int maxFields,
                   int firstOutPos, int* requiredLength, int* start, int* length, int* outPos,
                   char** name);

int vekSetFldInfoD(platform::InStream* defFile, platform::OutStream* listFile, int maxFields,
                   int firstOutPos, int* requiredLength, int* start, int* length, int* outPos,
                   char** name, int* layerStart, int* layerLength);
