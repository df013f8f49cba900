// kvtif/parameter_files.h
#pragma once
#include <string>
#include <vector>

// The parameter definition files beside the library: servo.csv maps each
// servo parameter name to its numbers, limits and attribute; nc.csv each NC
// parameter name to its limits and attribute. Beside them, the NC parameters
// the library reads and writes itself, with their item classes per
// controller type.
namespace kvtif {

constexpr int kServoTypes = 4;
constexpr int kParameterNameSize = 100;   // a name buffer: 99 characters and the NUL

struct ServoParameterDefinition {
    std::string name;
    int number[kServoTypes] = {};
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

// One row of the parameter address table: the interpolation stage (0 before,
// 1 after), the feed kind (0 rapid traverse, 1 cutting feed), the library's
// name, the NC's name, and the major and minor class for controller type 0
// and type 1.
struct ParameterAddress {
    int stage;
    int feed;
    const char* name;
    const char* nc_name;
    int major[2];
    int minor[2];
};

// The row's classes for the controller type in use.
int parameter_major(const ParameterAddress& row);
int parameter_minor(const ParameterAddress& row);

}  // namespace kvtif

int ReadServoParameterFile();
int ReadNcParameterFile();
int RereadParameterFile();
int FreeData();
int GetServoParameterCount();
int GetNcParameterCount();

// Lookups over the tables; the first row in file order wins. 0, or -1 when
// the table is empty, an argument is null or no row matches.
int FindServoParameterNumber(int servo_type, const char* name, int* number);
// `name` holds kParameterNameSize bytes.
int FindServoParameterName(int servo_type, int number, char* name);
int GetServoParameterLimit(const char* name, int* lower, int* upper, int* attribute);
int GetNcParameterLimit(const char* name, int* lower, int* upper, int* attribute);

// The acceleration parameter of a stage and feed kind (MAX_SPEED,
// TIME_CONSTANT1, TIME_CONSTANT2), and the other NC parameters by name;
// nullptr when none matches.
const kvtif::ParameterAddress* FindAccelerationParameter(int stage, int feed, const char* name);
const kvtif::ParameterAddress* FindNcParameter(const char* name);
