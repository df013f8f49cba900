// kvtif/parameter_files.h
#pragma once
#include <string>
#include <vector>

// The parameter definition files beside the library: servo.csv maps each
// servo parameter name to its numbers, limits and attribute; nc.csv each NC
// parameter name to its limits and attribute.
namespace kvtif {

struct ServoParameterDefinition {
    std::string name;
    int number[4] = {};
    int upper = 0;
    int lower = 0;
    int attribute = 0;
};

struct NcParameterDefinition {
    std::string name;
    int upper = 0;
    int lower = 0;
    int attribute = 0;
};

struct ParameterTables {
    bool servo_loaded = false;
    bool nc_loaded = false;
    std::vector<ServoParameterDefinition> servo;
    std::vector<NcParameterDefinition> nc;
};

ParameterTables& parameter_tables();

}  // namespace kvtif

int ReadServoParameterFile();
int ReadNcParameterFile();
int RereadParameterFile();
int FreeData();
int GetServoParameterCount();
int GetNcParameterCount();
