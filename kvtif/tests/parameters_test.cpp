// kvtif/tests/parameters_test.cpp
// Parameter definition files, parameter access by name and the axis
// numberings of the library, on the simulated NC. The library is loaded from
// a folder of the test's own, so that each test gives it the servo.csv and
// nc.csv it needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace parameters_testing {
// A copy of the built library in this test's scratch folder, with the
// transfer library it loads from beside itself.
const char* library_copy();
}  // namespace parameters_testing

// The macro has to stand before the fixture header for a use of it in that header to take effect,
// and library_copy() is declared above the includes for the same reason.
#define KVTIF_LIBRARY parameters_testing::library_copy()
#include "ncwire/nc_item_numbers.h"
#include "ncwire/nc_item_table.h"
#include "kvtif/tests/kvtif_fixture.h"
#include "sim/zpk_server.h"

namespace parameters_testing {

namespace fs = std::filesystem;
using kvtif_testing::read_file;
using kvtif_testing::scratch;
using kvtif_testing::write_file;

std::string library_folder() { return scratch() + "/library"; }

const char* library_copy() {
    // The static initializer makes the copy once per process, and the string lives until the
    // process ends, so the pointer handed out stays valid. The tests of one process therefore
    // share one folder, and SetUp() has to put the csv files back for each of them.
    static const std::string path = [] {
        fs::create_directories(library_folder());
        const std::string copy = library_folder() + "/libKVTIF.so";
        fs::copy_file(BUILT_KVTIF_LIBRARY, copy, fs::copy_options::overwrite_existing);
        const fs::path zpk = fs::path(BUILT_KVTIF_LIBRARY).parent_path() / "libZpkLink.so";
        std::error_code ignored;
        // A link left by an earlier run makes this call fail, and the error code takes that
        // failure instead of an exception. The link already there is then used.
        fs::create_symlink(zpk, library_folder() + "/libZpkLink.so", ignored);
        return copy;
    }();
    return path.c_str();
}

// The text comes from beside the built library and not from the copy's folder, so what a test
// writes to its own csv files does not change it.
std::string shipped(const char* name) { return read_file(fs::path(BUILT_KVTIF_LIBRARY).parent_path() / name); }
// The row count the shipped servo.csv states on its first line.
int shipped_servo_rows() { return std::stoi(shipped("servo.csv")); }
void write_servo_csv(const std::string& text) { write_file(library_folder() + "/servo.csv", text); }
void write_nc_csv(const std::string& text) { write_file(library_folder() + "/nc.csv", text); }

// Item classes of the simulated NC on controller type 0.
constexpr int kServoMajor = 96;
constexpr int kPlcServoMajor = 132;
// The code has its top bit set, so as an int it is negative. The cast makes it comparable with the
// int results of the library's functions.
constexpr int kTimeOut = static_cast<int>(0x82020014u);

// The new axis is a full copy of the model with its own name and exclusion. Exclusion is written
// as the text 1 or 0, like the other parameter values.
sim::AxisSpec axis_like(const sim::AxisSpec& model, const char* name, bool excluded = false) {
    sim::AxisSpec axis = model;
    axis.name = name;
    axis.params["exclude"] = sim::ParamSpec{excluded ? "1" : "0"};
    return axis;
}

// Part systems [X, Y, Z] and [U, V], one PLC axis and one spindle.
sim::MachineSpec two_systems(int controller_type = 0) {
    sim::MachineSpec spec = kvtif_testing::machine();
    spec.controller_type = controller_type;
    // The model is copied, not referenced, because push_back below may move the systems in memory,
    // and the model is used again after it for the PLC axis.
    const sim::AxisSpec model = spec.systems.at(0).axes.at(0);
    sim::SystemSpec second;
    second.params = spec.systems.at(0).params;
    second.axes = {axis_like(model, "U"), axis_like(model, "V")};
    // The first system's parameters were copied, so base_I is replaced with a text of its own.
    // Without this the two systems would give the same answer, and the BASE_I tests could not show
    // which one was read.
    second.params["base_I"] = sim::ParamSpec{"U"};
    spec.systems.push_back(second);
    spec.plc_axes = {axis_like(model, "P")};
    return spec;
}

class Parameters : public kvtif_testing::KvtifOnSimulatedNc {
protected:
    explicit Parameters(sim::MachineSpec spec = two_systems()) : KvtifOnSimulatedNc(std::move(spec)) {}

    // library_copy() must run before the two writes, since it creates the folder they go into.
    // Writing the shipped texts anew also undoes whatever the previous test of this process left
    // in servo.csv and nc.csv.
    void SetUp() override {
        KvtifOnSimulatedNc::SetUp();
        library_copy();
        write_servo_csv(shipped("servo.csv"));
        write_nc_csv(shipped("nc.csv"));
    }
    // A failed assertion in here ends this helper and not the test that called it, so the test
    // body still runs on. The trace is attached because it shows how far the set-up came.
    void start() {
        load();
        ASSERT_EQ(init_and_target(), 0) << trace();
    }
    template <typename F> F fn(const char* name) { return lib->fn<F>(name); }

    // A servo parameter word of the simulated NC, and the same set directly.
    long long servo_word(int system_field, int axis_field, int number, int major = kServoMajor) {
        // With system field 0 the axis field counts through the part systems from 1: X, Y and Z
        // are 1 to 3, U is 4 and V is 5. The word comes back unsigned, so a stored -1 reads as
        // 0xFFFF here.
        sim::Datum d;
        EXPECT_EQ(nc.get_data(system_field, axis_field, major, number, 3, d), 0);
        return d.number;
    }
    void set_servo_word(int system_field, int axis_field, int number, long long raw, int major = kServoMajor) {
        ASSERT_EQ(nc.set_data(system_field, axis_field, major, number, 2, sim::Datum::of(raw)), 0);
    }
    // Here the system field picks one part system and the axis field counts within it, both from
    // 1: (2, 2) is V, the second axis of the second system. Axis field 0 is used for the text item
    // base_I, which belongs to the system.
    sim::Datum nc_value(int system_field, int axis_field, int major, int minor, int type = 3) {
        sim::Datum d;
        EXPECT_EQ(nc.get_data(system_field, axis_field, major, minor, type, d), 0);
        return d;
    }
    // The trace written since `from`.
    std::string trace_since(std::size_t from) const { return trace().substr(from); }
    // A call that is refused before the NC leaves this marker out of the trace. The search begins
    // at the given position, so the marks of earlier calls, set-up included, do not count.
    bool reached_nc(std::size_t from) const { return trace_since(from).find("kez") != std::string::npos; }

    int servo_get(int system, int axis, const char* name, int* value) {
        return fn<int (*)(int, int, const char*, int*)>("ServoGetParameter")(system, axis, name, value);
    }
    int servo_set(int system, int axis, const char* name, int value) {
        return fn<int (*)(int, int, const char*, int)>("ServoSetParameter")(system, axis, name, value);
    }
    // The servo type picks one of the four number columns of servo.csv, 0 for the first and 3 for
    // the last. System and axis are fixed to 0, 0, which exists on the simulated machine.
    int name_to_num(int servo_type, const char* name, int* number) {
        return fn<int (*)(int, int, int, const char*, int*)>("ParameterNameToNum")(0, 0, servo_type, name, number);
    }
    int num_to_name(int servo_type, int number, char* name) {
        return fn<int (*)(int, int, int, int, char*)>("ParameterNumToName")(0, 0, servo_type, number, name);
    }
    int servo_limit(const char* name, int* lower, int* upper, int* attribute) {
        return fn<int (*)(int, int, const char*, int*, int*, int*)>("ServoGetLimit")(0, 0, name, lower, upper,
                                                                                     attribute);
    }
    int nc_limit(const char* name, int* lower, int* upper, int* attribute) {
        return fn<int (*)(const char*, int*, int*, int*)>("NcGetLimit")(name, lower, upper, attribute);
    }
    int servo_count() {
        int count = -1;
        EXPECT_EQ(fn<int (*)(int, int, int*)>("ServoGetNumber")(0, 0, &count), 0);
        return count;
    }
    // The file is read again in place, without freeing the tables first. The result is the
    // reader's own, so a test can check a failure and then look at what stayed in the table.
    int reread_servo(const std::string& text) {
        write_servo_csv(text);
        return lib->call("ParameterReadList");
    }
    // nc.csv is read again only after the tables were freed.
    int reread_nc(const std::string& text) {
        // Freeing drops the servo table too, so KvtNcIfInit reads servo.csv again along with
        // nc.csv. The result of that call is returned, which is how the read failures of nc.csv
        // reach the tests.
        write_nc_csv(text);
        EXPECT_EQ(lib->call("KvtIfFreeData"), 0);
        return lib->call("KvtNcIfInit");
    }

public:
    // The struct is public although the rest of the fixture is protected, because the stream
    // operator outside the class has to name it. That operator lets a failed comparison print the
    // four numbers.
    struct Limit {
        int result, lower, upper, attribute;
        bool operator==(const Limit&) const = default;
    };

protected:
    Limit servo_limit_of(const char* name) {
        // The outputs start at -7, so one the library did not write shows up in a comparison. For
        // the same reason failure cases compare just the result member.
        Limit l{0, -7, -7, -7};
        l.result = servo_limit(name, &l.lower, &l.upper, &l.attribute);
        return l;
    }
    Limit nc_limit_of(const char* name) {
        Limit l{0, -7, -7, -7};
        l.result = nc_limit(name, &l.lower, &l.upper, &l.attribute);
        return l;
    }
};

std::ostream& operator<<(std::ostream& out, const Parameters::Limit& l) {
    return out << "{" << l.result << ", " << l.lower << ", " << l.upper << ", " << l.attribute << "}";
}

// ---------------------------------------------------------------- servo.csv

TEST_F(Parameters, ServoFileRowsGiveNumbersLimitsAndAttributes) {
    start();
    // Each row holds the name, one number for each of the four servo types, the lower and upper
    // limits and the attribute. The count of 4 ends the read before LATE, and of the two PGN1 rows
    // a search by name meets the first.
    ASSERT_EQ(reread_servo("4\r\n"
                           "PGN1,3,103,203,303,1,200,0\r\n"
                           "V GN 1,1,2,3,4,0x0,0xFFFF,1\r\n"
                           "SP,17,18,19,20,0X1a,0x,9,2\r\n"
                           "PGN1,50,51,52,53,0,9,4\r\n"
                           "LATE,99,99,99,99,0,1,0\r\n"),
              0);
    EXPECT_EQ(servo_count(), 4);

    struct NumberCase {
        int servo_type;
        const char* name;
        int result, number;
    };
    // Servo type 3 takes the last number column, so PGN1 gives 303. Blanks are dropped when the
    // file is read but not from the name asked for, so V GN 1 is not found while VGN1 is. Upper
    // and lower case differ, and types outside 0 to 3 fail with the output untouched.
    for (const NumberCase c : {NumberCase{0, "PGN1", 0, 3}, NumberCase{3, "PGN1", 0, 303},
                               NumberCase{0, "VGN1", 0, 1}, NumberCase{3, "VGN1", 0, 4},
                               NumberCase{2, "SP", 0, 19}, NumberCase{0, "V GN 1", -1, -7},
                               NumberCase{0, "LATE", -1, -7}, NumberCase{0, "pgn1", -1, -7},
                               NumberCase{4, "PGN1", -1, -7}, NumberCase{-1, "PGN1", -1, -7}}) {
        int number = -7;
        EXPECT_EQ(name_to_num(c.servo_type, c.name, &number), c.result) << c.name << " type " << c.servo_type;
        EXPECT_EQ(number, c.number) << c.name << " type " << c.servo_type;
    }
    // Blanks are dropped inside a field; the limits are hexadecimal after 0x
    // or 0X, the prefix alone is 0; a field from the eighth on ending in a
    // comma is ignored, the one ending the line is the attribute.
    EXPECT_EQ(servo_limit_of("VGN1"), (Limit{0, 0, 65535, 1}));
    EXPECT_EQ(servo_limit_of("SP"), (Limit{0, 26, 0, 2}));
    EXPECT_EQ(servo_limit_of("PGN1"), (Limit{0, 1, 200, 0})) << "the first of two rows wins";

    char name[100];
    EXPECT_EQ(num_to_name(1, 103, name), 0);
    EXPECT_STREQ(name, "PGN1");
    EXPECT_EQ(num_to_name(0, 50, name), 0);
    EXPECT_STREQ(name, "PGN1") << "the second PGN1 row is found by its own number";
    EXPECT_EQ(num_to_name(0, 17, name), 0);
    EXPECT_STREQ(name, "SP");
    // LATE lies beyond the count, so its number is unknown and gives -1. A missing output buffer
    // is answered with 1 instead, a different result from the -1 that ParameterNameToNum gives for
    // a missing output.
    EXPECT_EQ(num_to_name(0, 99, name), -1);
    EXPECT_EQ(num_to_name(0, 3, nullptr), 1);
}

TEST_F(Parameters, ServoFileWithoutAValidCountLoadsNothing) {
    start();
    // With each of these first lines the read itself still returns 0, so the result alone does not
    // show that the table is empty. The count is then 0, also returned with result 0, while
    // lookups by name and number fail with -1.
    for (const char* first : {"12a", "123456789", "65537", "", " 3", "0"}) {
        SCOPED_TRACE(first);
        EXPECT_EQ(reread_servo(std::string(first) + "\nPGN1,3,3,3,3,1,200,0\nVGN1,5,5,5,5,1,9999,0\n"), 0);
        EXPECT_EQ(servo_count(), 0);
        int number = -7;
        EXPECT_EQ(name_to_num(0, "PGN1", &number), -1);
        EXPECT_EQ(servo_limit_of("PGN1").result, -1);
        char name[100];
        EXPECT_EQ(num_to_name(0, 3, name), -1);
        int value = -7;
        EXPECT_EQ(servo_get(0, 0, "PGN1", &value), -1);
        EXPECT_EQ(value, -7);
    }
    // Leading zeros are accepted: this count means 2, and both rows load.
    EXPECT_EQ(reread_servo("00000002\nPGN1,3,3,3,3,1,200,0\nVGN1,5,5,5,5,1,9999,0\n"), 0) << "eight digits";
    EXPECT_EQ(servo_count(), 2);
}

TEST_F(Parameters, ServoFileMissingOrEndingInItsCountLineFails) {
    start();
    EXPECT_EQ(reread_servo("3"), -1) << "no line end after the count";
    EXPECT_EQ(servo_count(), 0);
    // The file is removed and the reader called directly, because reread_servo() would write it
    // again. The result is the same -1 as for the cut-off count line, and the call leaves its name
    // and an error mark in the trace.
    fs::remove(library_folder() + "/servo.csv");
    const auto before = trace().size();
    EXPECT_EQ(lib->call("ParameterReadList"), -1);
    EXPECT_NE(trace_since(before).find("ParameterReadList()"), std::string::npos);
    EXPECT_NE(trace_since(before).find("ERROR_CHECK"), std::string::npos);
}

TEST_F(Parameters, ServoFileShorterThanItsCountKeepsTheCompleteRows) {
    start();
    // A last row without its line end is not a row; a field of 100
    // characters ends the read as a failure, keeping the rows before it.
    EXPECT_EQ(reread_servo("5\nPGN1,3,3,3,3,1,200,0\nVGN1,5,5,5,5,1,9999,0"), 0);
    EXPECT_EQ(servo_count(), 1);
    // A name of 99 characters is the longest tried that loads, giving two rows. One character more
    // turns the result into -1 with one row left. In all three reads the count reported is that of
    // the rows kept, not the 5 the file states.
    EXPECT_EQ(reread_servo("5\nPGN1,3,3,3,3,1,200,0\n" + std::string(99, 'A') + ",5,5,5,5,1,9,0\n"), 0);
    EXPECT_EQ(servo_count(), 2);
    EXPECT_EQ(reread_servo("5\nPGN1,3,3,3,3,1,200,0\n" + std::string(100, 'A') + ",5,5,5,5,1,9,0\n"), -1);
    EXPECT_EQ(servo_count(), 1);
}

// ---------------------------------------------------------------- nc.csv

TEST_F(Parameters, NcFileRowsGiveLimitsAndAttributes) {
    start();
    // The count ends at the first comma, so the column titles behind it do no harm. In the fwd_g
    // row 0X1F is hexadecimal, 31, the lower limit is negative, and the two extra fields after the
    // attribute are ignored.
    ASSERT_EQ(reread_nc("9,name,lower,upper,attribute\r\n"
                        "rapid,1,999999,0\r\n"
                        "G0tL 10,20,1\r\n"
                        "G1tL ,  11, 21 ,3\r\n"
                        "alone\r\n"
                        "\r\n"
                        "fwd_g,-5,0X1F,3,extra,fields\r\n"
                        "smgst,0x10\r\n"
                        "rapid,7,7,7\r\n"
                        "clamp,2,3,4"),
              0)
        << trace();
    EXPECT_EQ(nc_limit_of("rapid"), (Limit{0, 1, 999999, 0})) << "the first of two rows wins";
    EXPECT_EQ(nc_limit_of("G0tL"), (Limit{0, 10, 20, 1})) << "a blank ends the name";
    EXPECT_EQ(nc_limit_of("G1tL"), (Limit{0, 11, 21, 3})) << "blanks around the fields";
    EXPECT_EQ(nc_limit_of("fwd_g"), (Limit{0, -5, 31, 3}));
    EXPECT_EQ(nc_limit_of("smgst"), (Limit{0, 16, 0, 0})) << "missing numbers are 0";
    EXPECT_EQ(nc_limit_of("clamp"), (Limit{0, 2, 3, 4})) << "a last row without its line end";
    EXPECT_EQ(nc_limit_of("alone").result, -1) << "a name alone adds no row";
    EXPECT_EQ(nc_limit_of("").result, -1);
    EXPECT_EQ(nc_limit_of("unknown").result, -1);
    int lower = 0, upper = 0;
    // The row exists, but a missing output pointer still fails the call. All three outputs have to
    // be given, even when the caller wants one of them.
    EXPECT_EQ(nc_limit("rapid", &lower, &upper, nullptr), -1);
}

TEST_F(Parameters, NcFileReadsAsManyRowsAsItsCountAtMost) {
    start();
    // The count is an upper bound: with 2 the third row stays out, and with 5 the three rows
    // present load without a failure.
    ASSERT_EQ(reread_nc("2\nrapid,1,2,3\nclamp,4,5,6\nG0tL,7,8,9\n"), 0);
    EXPECT_EQ(nc_limit_of("clamp"), (Limit{0, 4, 5, 6}));
    EXPECT_EQ(nc_limit_of("G0tL").result, -1);
    ASSERT_EQ(reread_nc("5\nrapid,1,2,3\nclamp,4,5,6\nG0tL,7,8,9\n"), 0) << "fewer rows than the count";
    EXPECT_EQ(nc_limit_of("G0tL"), (Limit{0, 7, 8, 9}));
}

TEST_F(Parameters, NcFileFailures) {
    start();
    // A field of 100 characters stops the read; the rows before it stay.
    EXPECT_EQ(reread_nc("5\nrapid,1,2,3\n" + std::string(100, 'n') + ",1,2,3\nclamp,4,5,6\n"), 0x100008);
    EXPECT_EQ(nc_limit_of("rapid"), (Limit{0, 1, 2, 3}));
    EXPECT_EQ(nc_limit_of("clamp").result, -1);
    EXPECT_EQ(reread_nc("5\nrapid,1,2,3\n" + std::string(99, 'n') + ",1,2,3\n"), 0);

    EXPECT_EQ(reread_nc(",name\nrapid,1,2,3\n"), 0x100008) << "an empty count";
    fs::remove(library_folder() + "/nc.csv");
    // The two calls are made directly because reread_nc() would create the file again. The table
    // was freed before the failed read, so rapid from the earlier file is gone as well.
    EXPECT_EQ(lib->call("KvtIfFreeData"), 0);
    EXPECT_EQ(lib->call("KvtNcIfInit"), 0x100008);
    EXPECT_EQ(nc_limit_of("rapid").result, -1);
}

// ---------------------------------------------------------------- table life cycle

TEST_F(Parameters, FreeDataEmptiesBothTablesAndSetUpReadsThemAgain) {
    start();
    EXPECT_EQ(servo_count(), shipped_servo_rows());
    auto before = trace().size();
    EXPECT_EQ(lib->call("KvtIfFreeData"), 0);
    const std::string freed = trace_since(before);
    EXPECT_NE(freed.find("FreeData()_START"), std::string::npos);
    // Comparing positions in the trace checks the order: the NC table is freed first, then the
    // servo table.
    EXPECT_LT(freed.find("FreeData()_NcParaData_FREE_SUCCESS"), freed.find("FreeData()_ServoParaData_FREE_SUCCESS"));
    EXPECT_NE(freed.find("FreeData()_END"), std::string::npos);
    EXPECT_EQ(servo_count(), 0) << "no servo.csv read: count 0, result 0";
    EXPECT_EQ(nc_limit_of("rapid").result, -1);
    int value = -7;
    EXPECT_EQ(servo_get(0, 0, "PGN1", &value), -1);

    before = trace().size();
    ASSERT_EQ(lib->call("KvtNcIfInit"), 0);
    std::string reread = trace_since(before);
    // These two trace lines mark a table that was left as it is, not one that was read. They are
    // absent here because both tables were empty and had to be loaded, and they appear in the
    // second set-up below.
    EXPECT_EQ(reread.find("RereadParameterFile()_ReadNcPara()"), std::string::npos) << "both read again";
    EXPECT_EQ(reread.find("RereadParameterFile()_ReadServoPara()"), std::string::npos);
    EXPECT_EQ(servo_count(), shipped_servo_rows());
    EXPECT_EQ(nc_limit_of("rapid"), (Limit{0, 1, 999999, 0}));

    // Loaded tables are left as they are.
    write_servo_csv("1\nPGN1,3,3,3,3,1,200,0\n");
    before = trace().size();
    ASSERT_EQ(lib->call("KvtNcIfInit"), 0);
    reread = trace_since(before);
    EXPECT_NE(reread.find("RereadParameterFile()_ReadNcPara()"), std::string::npos);
    EXPECT_NE(reread.find("RereadParameterFile()_ReadServoPara()"), std::string::npos);
    EXPECT_NE(reread.find("RereadParameterFile()_END"), std::string::npos);
    EXPECT_EQ(servo_count(), shipped_servo_rows());
}

TEST_F(Parameters, ParameterReadListReadsServoFileOnly) {
    start();
    // nc.csv is changed on disk before the call, so a reader that took it up as well would give 5,
    // 6 and 7 for rapid. The old limits must still be in force afterwards.
    write_nc_csv("1\nrapid,5,6,7\n");
    EXPECT_EQ(reread_servo("1\nPGN1,3,3,3,3,1,200,0\n"), 0);
    EXPECT_EQ(servo_count(), 1);
    EXPECT_EQ(nc_limit_of("rapid"), (Limit{0, 1, 999999, 0}));
}

// ---------------------------------------------------------------- servo parameters

TEST_F(Parameters, ServoParameterWritesTheLow16BitsOfItsRange) {
    start();
    struct Case {
        int value, result;
        long long word;   // the NC's word afterwards; it starts at 1234
    };
    // Values from -65536 to 65535 are accepted and cut to 16 bits: -32768 is stored as 0x8000 and
    // -65536 as 0. One step beyond either end gives 1 without a call to the NC. PGN1's upper limit
    // of 200 plays no part, since 300 is written.
    for (const Case c : {Case{65535, 0, 0xFFFF}, Case{-1, 0, 0xFFFF}, Case{-32768, 0, 0x8000}, Case{-65536, 0, 0},
                         Case{300, 0, 300}, Case{65536, 1, 1234}, Case{-65537, 1, 1234}}) {
        SCOPED_TRACE(c.value);
        // The word is put back to 1234 for each case, so a refused write can be told from one that
        // stored something, and no case sees the value of the one before.
        set_servo_word(0, 4, 3, 1234);   // PGN1 of U, plain serial 3
        const auto before = trace().size();
        EXPECT_EQ(servo_set(1, 0, "PGN1", c.value), c.result);
        EXPECT_EQ(servo_word(0, 4, 3), c.word);
        if (c.result != 0) {
            EXPECT_FALSE(reached_nc(before));
        }
    }
}

TEST_F(Parameters, ServoParameterReadIsSignedUnlessItsUpperLimitIsAbove32767) {
    start();
    // The same raw 0xFFFF is read under three upper limits. SPEC1 with 0xFFFF gives 65535, while
    // PGN1 with 200 and PC1 with 32767 give -1. PC1 stands right at the limit and is still read as
    // signed.
    set_servo_word(0, 4, 17, 0xFFFF);   // SPEC1 of U (upper limit 0xFFFF)
    set_servo_word(0, 4, 3, 0xFFFF);    // PGN1 of U (upper limit 200)
    set_servo_word(0, 2, 3, 77);        // PGN1 of Y
    int value = 0;
    EXPECT_EQ(servo_get(1, 0, "SPEC1", &value), 0);
    EXPECT_EQ(value, 65535);
    EXPECT_EQ(servo_get(1, 0, "PGN1", &value), 0);
    EXPECT_EQ(value, -1);
    set_servo_word(0, 4, 1, 0xFFFF);    // PC1 of U (upper limit 32767)
    EXPECT_EQ(servo_get(1, 0, "PC1", &value), 0);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(servo_get(0, 1, "PGN1", &value), 0);
    EXPECT_EQ(value, 77);
    EXPECT_NE(trace().find("ServoGetParameter(系統:0, 軸:1, [PGN1], 0X"), std::string::npos);
}

TEST_F(Parameters, ServoParameterRoundTripsOnEveryAxisKind) {
    start();
    // (system, axis, where the NC holds the word)
    struct Case {
        int system, axis, system_field, axis_field, major;
    };
    // The system number goes on past the part systems: with two of them, 0 and 1 are part systems
    // and 2 is the PLC axes. The PLC axis has its word under system field 3 and an item class of
    // its own.
    for (const Case c : {Case{0, 2, 0, 3, kServoMajor}, Case{1, 1, 0, 5, kServoMajor},
                         Case{2, 0, 3, 1, kPlcServoMajor}}) {
        SCOPED_TRACE(c.system);
        ASSERT_EQ(servo_set(c.system, c.axis, "VGN1", 4321), 0) << trace();
        EXPECT_EQ(servo_word(c.system_field, c.axis_field, 5, c.major), 4321);
        int value = 0;
        EXPECT_EQ(servo_get(c.system, c.axis, "VGN1", &value), 0);
        EXPECT_EQ(value, 4321);
        // The 99 left behind is needed after the loop: the last check expects it on the PLC axis,
        // to prove that the later write of 555 went to X and did not land there.
        ASSERT_EQ(servo_set(c.system, c.axis, "VGN1", 99), 0);
    }
    // A read on the PLC axes leaves their kind current; a write to a part
    // system's axis still reaches that axis.
    int value = 0;
    ASSERT_EQ(servo_get(2, 0, "VGN1", &value), 0);
    ASSERT_EQ(servo_set(0, 0, "VGN1", 555), 0);
    EXPECT_EQ(servo_word(0, 1, 5), 555);
    EXPECT_EQ(servo_word(0, 1, 5, kPlcServoMajor), 99);
}

TEST_F(Parameters, ServoNumbersTheNcDoesNotServeReadAsZeroButAreWritten) {
    start();
    // The four numbers are the ends of two ranges, 66 to 72 and 77 to 80, and the served ones are
    // their direct neighbours. A range that is off by one at any end therefore fails here.
    const std::vector<int> unserved = {66, 72, 77, 80};
    const std::vector<int> served = {65, 73, 76, 81};
    std::string file = "8\n";
    for (const auto* list : {&unserved, &served})
        for (const int n : *list) {
            const std::string number = std::to_string(n);
            file += "N" + number + "," + number + "," + number + "," + number + "," + number + ",0,9,0\n";
        }
    ASSERT_EQ(reread_servo(file), 0);
    for (const int number : unserved) {
        SCOPED_TRACE(number);
        const std::string name = "N" + std::to_string(number);
        // The NC gets a 5 first, so the 0 that is read cannot have come from it, and the trace
        // confirms that no call was made. The write of 9 is not held back and does arrive.
        set_servo_word(0, 1, number, 5);
        auto before = trace().size();
        int value = -7;
        EXPECT_EQ(servo_get(0, 0, name.c_str(), &value), 0);
        EXPECT_EQ(value, 0);
        EXPECT_FALSE(reached_nc(before));
        EXPECT_EQ(servo_set(0, 0, name.c_str(), 9), 0);
        EXPECT_EQ(servo_word(0, 1, number), 9);
    }
    for (const int number : served) {
        SCOPED_TRACE(number);
        set_servo_word(0, 1, number, 5);
        int value = 0;
        EXPECT_EQ(servo_get(0, 0, ("N" + std::to_string(number)).c_str(), &value), 0);
        EXPECT_EQ(value, 5);
    }
}

// With the shipped servo.csv every parameter number from 1 up to the count
// has a name, and every one of them reads from the NC: a plug-in that lists
// all servo parameters of an axis meets no gap.
TEST_F(Parameters, ShippedServoFileNamesAndReadsEveryParameterNumber) {
    start();
    const int count = servo_count();
    ASSERT_GE(count, 128);
    // Distinct words on the NC, so that a name read at the wrong number shows.
    const auto word = [](int number) { return (number * 37) % 30000 + 1; };
    // All words are set before the first read. A name that leads to another number then finds that
    // number's word and not an empty one.
    for (int number = 1; number <= count; ++number) set_servo_word(0, 1, number, word(number));
    for (int number = 1; number <= count; ++number) {
        SCOPED_TRACE(number);
        char name[64] = {};
        ASSERT_EQ(num_to_name(0, number, name), 0);
        int back = 0;
        ASSERT_EQ(name_to_num(0, name, &back), 0);
        EXPECT_EQ(back, number);  // no name stands twice
        int value = -1;
        ASSERT_EQ(servo_get(0, 0, name, &value), 0) << name;
        const bool unservedByTheNc = (number >= 66 && number <= 72) || (number >= 77 && number <= 80);
        EXPECT_EQ(value, unservedByTheNc ? 0 : word(number)) << name;
    }
    // The names the system's pages use stand at their numbers.
    for (const auto& [name, number] : std::vector<std::pair<const char*, int>>{
             {"PGN1", 3}, {"VGN1", 5}, {"SPEC1", 17}, {"FHz1", 38}, {"VQJC", 57}, {"MTYP", 25},
             {"FHz4", 87}, {"TMA1", 101}, {"RNG2ex", 118}, {"MPKvi", 123}, {"SV124", 124}, {"SV256", 256}}) {
        int found = 0;
        EXPECT_EQ(name_to_num(0, name, &found), 0) << name;
        EXPECT_EQ(found, number) << name;
    }
}

TEST_F(Parameters, ServoParameterFailures) {
    start();
    set_servo_word(0, 1, 3, 12);
    struct Case {
        int system, axis;
        const char* name;
    };
    // The first system has three axes and the second two, so axis 3 and axis 2 are one past the
    // end. System 4 is one past the spindle's 3. Each case must fail before the NC is reached and
    // leave the caller's value at -7.
    for (const Case c : {Case{0, 3, "PGN1"}, Case{1, 2, "PGN1"}, Case{-1, 0, "PGN1"}, Case{4, 0, "PGN1"},
                         Case{0, -1, "PGN1"}, Case{0, 0, "NOPE"}, Case{0, 0, nullptr}}) {
        SCOPED_TRACE(std::to_string(c.system) + "," + std::to_string(c.axis));
        const auto before = trace().size();
        int value = -7;
        EXPECT_EQ(servo_get(c.system, c.axis, c.name, &value), -1);
        EXPECT_EQ(value, -7);
        EXPECT_EQ(servo_set(c.system, c.axis, c.name, 1), -1);
        EXPECT_FALSE(reached_nc(before));
        EXPECT_NE(trace_since(before).find("ERROR_CHECK"), std::string::npos);
    }
    EXPECT_EQ(servo_get(0, 0, "PGN1", nullptr), -1);
    EXPECT_EQ(servo_word(0, 1, 3), 12);

    // The NC's code comes back unchanged and the caller's value stays.
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kServoParameter, kTimeOut, 2});
    int value = -7;
    EXPECT_EQ(servo_get(0, 0, "PGN1", &value), kTimeOut);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(lib->call("GetTimeOutFlg"), 1);
    EXPECT_EQ(servo_set(0, 0, "PGN1", 1), kTimeOut);
    EXPECT_EQ(servo_word(0, 1, 3), 12);
}

// A refusal of one named parameter from its second write on: the first write
// lands, the second comes back with the NC's code and leaves the value, and
// other parameters stay writable.
TEST_F(Parameters, NamedParameterIsRefusedFromItsSecondWrite) {
    start();
    constexpr std::int32_t kRefusedCode = static_cast<std::int32_t>(0x82010006u);
    // After the code come the first write that is refused and how many are refused, with -1 for no
    // end. Here write 1 lands and writes from the second on fail, counted over the axes together.
    // The fault on fwd_g below, with 1 and 1, hits just one write.
    nc.inject(sim::ParameterFault{"PGN1", kRefusedCode, 2, -1, 0});
    EXPECT_EQ(servo_set(0, 0, "PGN1", 40), 0);
    EXPECT_EQ(servo_word(0, 1, sim::sv::PGN1), 40);
    EXPECT_EQ(servo_set(0, 0, "PGN1", 50), kRefusedCode);
    EXPECT_EQ(servo_word(0, 1, sim::sv::PGN1), 40) << "the refused write left the value";
    EXPECT_EQ(servo_set(0, 1, "PGN1", 50), kRefusedCode) << "on every axis";
    EXPECT_EQ(servo_set(0, 0, "VGN1", 200), 0);
    EXPECT_EQ(servo_word(0, 1, sim::sv::VGN1), 200);

    // An NC parameter by the machine's name for it (the library's FWD_G_G1).
    nc.inject(sim::ParameterFault{"fwd_g", kRefusedCode, 1, 1, 0});
    auto set = fn<int (*)(int, int, const char*, const void*, int)>("NcSetParameter");
    const std::int32_t gain = 80;
    EXPECT_EQ(set(1, 0, "FWD_G_G1", &gain, 3), kRefusedCode);
    EXPECT_EQ(set(1, 0, "FWD_G_G1", &gain, 3), 0) << "refused once";
}

TEST_F(Parameters, FailedServoReadOnThePlcAxesTurnsTheirSupportOff) {
    start();
    int supported = -1;
    ASSERT_EQ(fn<int (*)(int*)>("IsNCSupportPLC")(&supported), 0);
    ASSERT_EQ(supported, 1);
    // The NC holds 33, so the 0 that the read returns is not the stored word. On the PLC axes the
    // time-out does not come back as a code: the call gives 0 with value 0, and IsNCSupportPLC
    // changes from 1 to 0.
    set_servo_word(0, 1, 5, 33, kPlcServoMajor);
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kServoParameter, kTimeOut, 1});
    int value = -7;
    EXPECT_EQ(servo_get(2, 0, "VGN1", &value), 0);
    EXPECT_EQ(value, 0);
    fn<int (*)(int*)>("IsNCSupportPLC")(&supported);
    EXPECT_EQ(supported, 0);
}

// ---------------------------------------------------------------- NC parameters

TEST_F(Parameters, NcParameterReadsByType) {
    start();
    // fwd_g of V (system field 2, axis field 2), base_I of the second part system.
    ASSERT_EQ(nc.set_data(2, 2, 127, 2010, 3, sim::Datum::of(1500)), 0);
    // The last argument of the call states the type of the caller's buffer: 1, 2 and 3 are
    // integers of 8, 16 and 32 bits, 5 is a double and 16 is text. The buffer is untyped, so a
    // code that does not match it would write the wrong number of bytes.
    auto get = fn<int (*)(int, int, const char*, void*, int)>("NcGetParameter");

    double as_double = 0;
    EXPECT_EQ(get(1, 1, "FWD_G_G1", &as_double, 5), 0);
    EXPECT_EQ(as_double, 1500.0);
    std::int32_t i32 = 0;
    EXPECT_EQ(get(1, 1, "FWD_G_G1", &i32, 3), 0);
    EXPECT_EQ(i32, 1500);
    // The 0xAA bytes are guards: a read that writes too much destroys them. 1500 is 0x05DC, so the
    // 16-bit read gives 0xDC and 0x05 and must leave the third byte alone.
    unsigned char bytes[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(get(1, 1, "FWD_G_G1", bytes, 2), 0);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 1500);
    EXPECT_EQ(bytes[2], 0xAA) << "a 16-bit value takes two bytes";
    // The 16-bit read has overwritten this byte with 0x05, so the guard is set again before the
    // 8-bit read.
    bytes[1] = 0xAA;
    ASSERT_EQ(nc.set_data(2, 2, 127, 2010, 3, sim::Datum::of(-3)), 0);
    EXPECT_EQ(get(1, 1, "FWD_G_G1", bytes, 1), 0);
    EXPECT_EQ(static_cast<std::int8_t>(bytes[0]), -3);
    EXPECT_EQ(bytes[1], 0xAA) << "an 8-bit value takes one byte";

    char text[32];
    // Filling the buffer with letters makes the comparisons below depend on the end of text that
    // the library writes itself.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(get(1, 0, "BASE_I", text, 16), 0);
    EXPECT_STREQ(text, "U");
    EXPECT_EQ(get(0, 0, "BASE_I", text, 16), 0);
    EXPECT_STREQ(text, "X");
    EXPECT_NE(trace().find("NcGetParameter(系統:0, 軸:0, パラメータ:[BASE_I], 値:0x"), std::string::npos);
}

TEST_F(Parameters, NcParameterWritesByType) {
    start();
    auto set = fn<int (*)(int, int, const char*, const void*, int)>("NcSetParameter");
    struct Case {
        double value;
        long long written;
    };
    // A double is cut toward zero and not rounded: 2.9 is written as 2 and -2.9 as -2. The order
    // matters too, since the last case leaves 1500 for the check at the end of the test.
    for (const Case c : {Case{2.9, 2}, Case{-2.9, -2}, Case{1500.0, 1500}}) {
        EXPECT_EQ(set(1, 1, "FWD_G_G1", &c.value, 5), 0);
        EXPECT_EQ(nc_value(2, 2, 127, 2010).number, c.written) << c.value;
    }
    const std::int32_t i32 = 77;
    EXPECT_EQ(set(1, 0, "FWD_G_G1", &i32, 3), 0);
    EXPECT_EQ(nc_value(2, 1, 127, 2010).number, 77);
    const std::int16_t i16 = -12;
    EXPECT_EQ(set(0, 2, "FWD_G_G1", &i16, 2), 0);
    EXPECT_EQ(nc_value(1, 3, 127, 2010).number, -12);
    const std::int8_t i8 = 5;
    EXPECT_EQ(set(0, 2, "FWD_G_G1", &i8, 1), 0);
    EXPECT_EQ(nc_value(1, 3, 127, 2010).number, 5);
    // A text is cut to 31 characters.
    EXPECT_EQ(set(1, 0, "BASE_I", "W", 16), 0);
    EXPECT_EQ(nc_value(2, 0, 126, 11, 16).text, "W");
    const std::string long_text(40, 'Q');
    EXPECT_EQ(set(1, 0, "BASE_I", long_text.c_str(), 16), 0);
    EXPECT_EQ(nc_value(2, 0, 126, 11, 16).text, std::string(31, 'Q'));
    // A double no 32-bit integer holds is refused.
    const double huge = 3e9;
    EXPECT_EQ(set(1, 1, "FWD_G_G1", &huge, 5), -1);
    EXPECT_EQ(nc_value(2, 2, 127, 2010).number, 1500);
}

TEST_F(Parameters, NcParameterFailures) {
    start();
    auto get = fn<int (*)(int, int, const char*, void*, int)>("NcGetParameter");
    auto set = fn<int (*)(int, int, const char*, const void*, int)>("NcSetParameter");
    struct Case {
        int system, axis;
        const char* name;
        int type;
    };
    // The name has to be the library's own: fwd_g is what the NC calls the parameter and is
    // refused, and MAX_SPEED belongs to the acceleration functions. Types 4 and 6 lie on either
    // side of the valid 5, and 17 is one above text.
    for (const Case c : {Case{0, 0, "MAX_SPEED", 3}, Case{0, 0, "fwd_g", 3}, Case{0, 0, nullptr, 3},
                         Case{0, 3, "FWD_G_G1", 3}, Case{5, 0, "FWD_G_G1", 3}, Case{0, 0, "FWD_G_G1", 4},
                         Case{0, 0, "FWD_G_G1", 6}, Case{0, 0, "FWD_G_G1", 0}, Case{0, 0, "FWD_G_G1", -1},
                         Case{0, 0, "FWD_G_G1", 17}}) {
        SCOPED_TRACE(std::string(c.name ? c.name : "null") + " type " + std::to_string(c.type));
        const auto before = trace().size();
        std::int32_t value[8] = {-7};
        EXPECT_EQ(get(c.system, c.axis, c.name, value, c.type), -1);
        EXPECT_EQ(value[0], -7);
        EXPECT_EQ(set(c.system, c.axis, c.name, value, c.type), -1);
        EXPECT_FALSE(reached_nc(before));
        EXPECT_NE(trace_since(before).find("ERROR_CHECK"), std::string::npos);
    }
    // The fault names no particular item, -1 standing in the item's place, and lasts for two
    // calls: one for the read and one for the write. The read leaves the caller's -7 as it was.
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, -1, kTimeOut, 2});
    std::int32_t value = -7;
    EXPECT_EQ(get(0, 0, "FWD_G_G1", &value, 3), kTimeOut);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(set(0, 0, "FWD_G_G1", &value, 3), kTimeOut);
}

TEST_F(Parameters, AccelerationParametersByStageAndFeed) {
    start();
    auto get = fn<int (*)(int, int, int, int, const char*, int*)>("NcGetAccelerationParameter");
    auto set = fn<int (*)(int, int, int, int, const char*, int)>("NcSetAccelerationParameter");
    // (stage, feed, name) and the NC's item: clamp and rapid per axis, SfiltG0 per part system.
    EXPECT_EQ(set(1, 1, 1, 1, "MAX_SPEED", 12345), 0);
    EXPECT_EQ(nc_value(2, 2, 127, 2002).number, 12345) << "clamp of V";
    int value = 0;
    EXPECT_EQ(get(1, 1, 1, 1, "MAX_SPEED", &value), 0);
    EXPECT_EQ(value, 12345);
    EXPECT_EQ(get(0, 0, 0, 0, "MAX_SPEED", &value), 0);
    EXPECT_EQ(value, 40000) << "rapid of X";
    EXPECT_EQ(set(0, 1, 0, 0, "TIME_CONSTANT2", 30), 0);
    EXPECT_EQ(nc_value(2, 1, 126, 1569).number, 30) << "SfiltG0 of the second part system";
    EXPECT_NE(trace().find("NcSetAccelerationParameter(補間前後:0, 系統:1, 軸:0, 送り:0, パラメータ:[TIME_CONSTANT2], 値:30)"),
              std::string::npos);

    // The rows fail one selector at a time: stage, feed, a name of the other parameter functions,
    // no name, the axis and the system. Stage and feed each know just 0 and 1 here, and no case
    // may reach the NC.
    for (const auto& [stage, system, axis, feed, name] :
         std::vector<std::tuple<int, int, int, int, const char*>>{{2, 0, 0, 0, "MAX_SPEED"}, {0, 0, 0, 2, "MAX_SPEED"},
                                                                  {0, 0, 0, 0, "FWD_G_G1"}, {0, 0, 0, 0, nullptr},
                                                                  {0, 0, 3, 0, "MAX_SPEED"}, {0, 9, 0, 0, "MAX_SPEED"}}) {
        const auto before = trace().size();
        value = -7;
        EXPECT_EQ(get(stage, system, axis, feed, name, &value), -1);
        EXPECT_EQ(value, -7);
        EXPECT_EQ(set(stage, system, axis, feed, name, 1), -1);
        EXPECT_FALSE(reached_nc(before));
    }
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, -1, kTimeOut, 1});
    EXPECT_EQ(get(0, 0, 0, 0, "MAX_SPEED", &value), kTimeOut);
}

TEST_F(Parameters, AccelerationTargetNames) {
    start();
    auto name_of = fn<int (*)(int, int, const char*, char*)>("NcGetAccelerationTargetName");
    struct Case {
        int stage, feed;
        const char* name;
        int result;
        const char* nc_name;
    };
    for (const Case c : {Case{0, 1, "MAX_SPEED", 0, "G1bF"}, Case{1, 0, "TIME_CONSTANT2", 0, "G0t1"},
                         Case{1, 1, "MAX_SPEED", 0, "clamp"}, Case{0, 0, "TIME_CONSTANT2", 0, "SfiltG0"},
                         Case{0, 0, "FWD_G_G0", -1, ""}, Case{2, 0, "MAX_SPEED", -1, ""},
                         Case{0, 0, nullptr, -1, ""}}) {
        // Eight bytes are just enough for the longest name expected, SfiltG0 with seven characters
        // and its end. The buffer starts empty, so the failure cases also show that nothing was
        // written to it.
        char out[8] = {};
        EXPECT_EQ(name_of(c.stage, c.feed, c.name, out), c.result) << c.stage << c.feed << (c.name ? c.name : "");
        EXPECT_STREQ(out, c.nc_name);
    }
    EXPECT_EQ(name_of(0, 0, "MAX_SPEED", nullptr), -1);
}

// ---------------------------------------------------------------- lookups

TEST_F(Parameters, NameNumberAndLimitLookupsCheckTheirArguments) {
    start();
    auto to_num = fn<int (*)(int, int, int, const char*, int*)>("ParameterNameToNum");
    auto to_name = fn<int (*)(int, int, int, int, char*)>("ParameterNumToName");
    auto count = fn<int (*)(int, int, int*)>("ServoGetNumber");
    auto limit = fn<int (*)(int, int, const char*, int*, int*, int*)>("ServoGetLimit");
    int number = 0, n = 0, lower = 0, upper = 0, attribute = 0;
    char name[100];
    EXPECT_EQ(to_num(1, 1, 0, "SPEC1", &number), 0);
    EXPECT_EQ(number, 17);
    // The servo table does not depend on the axis, yet the axis is checked: the second part system
    // has two axes, so axis 2 fails although SPEC1 is known. System 3, the spindle, is accepted
    // below and system 4 is not.
    EXPECT_EQ(to_num(1, 2, 0, "SPEC1", &number), -1);
    EXPECT_EQ(to_num(0, 0, 0, "SPEC1", nullptr), -1);
    EXPECT_EQ(to_name(3, 0, 0, 17, name), 0);
    EXPECT_STREQ(name, "SPEC1");
    EXPECT_EQ(to_name(4, 0, 0, 17, name), -1);
    EXPECT_EQ(to_name(0, 0, 0, 17, nullptr), 1);
    EXPECT_EQ(count(0, 0, &n), 0);
    EXPECT_EQ(n, shipped_servo_rows());
    EXPECT_EQ(count(0, 3, &n), -1);
    EXPECT_EQ(count(0, 0, nullptr), -1);
    EXPECT_EQ(limit(0, 0, "SPEC1", &lower, &upper, &attribute), 0);
    EXPECT_EQ(upper, 0xFFFF);
    EXPECT_EQ(attribute, 1);
    EXPECT_EQ(limit(0, 0, "SPEC1", &lower, nullptr, &attribute), -1);
    EXPECT_EQ(limit(0, 9, "SPEC1", &lower, &upper, &attribute), -1);
    EXPECT_EQ(limit(0, 0, "NOPE", &lower, &upper, &attribute), -1);
    EXPECT_EQ(nc_limit_of("smgst"), (Limit{0, 0, 0xFFFF, 1}));
    EXPECT_EQ(nc_limit(nullptr, &lower, &upper, &attribute), -1);
    const std::string log = trace();
    EXPECT_NE(log.find("ParameterNameToNum(系統:1, 軸:1, サーボタイプ:0, 名称:[SPEC1], 値:0X"), std::string::npos);
    EXPECT_NE(log.find("ParameterNumToName(系統:3, 軸:0, サーボタイプ:0, パラメータ番号:17, 値:0x"), std::string::npos);
    EXPECT_NE(log.find("NcGetLimit(\"smgst\", 0x"), std::string::npos);
}

// ---------------------------------------------------------------- controller type 1

class TcpParameters : public kvtif_testing::OnTcpController<Parameters> {
protected:
    // The machine is the same as in the base fixture apart from the controller type, so the axis
    // numbers used in the tests above hold here too.
    TcpParameters() : OnTcpController(two_systems(1)) {}
};

TEST_F(TcpParameters, ParametersUseTheClassesOfControllerType1) {
    start();
    ASSERT_EQ(servo_set(1, 0, "VGN1", 321), 0);
    // VGN1 has number 5, and on this controller it is found at 42205 in class 2, not at 5 in class
    // 96. The axis field is still the one counted through the part systems, 4 for U.
    EXPECT_EQ(servo_word(0, 4, 42205, 2), 321);
    int value = 0;
    EXPECT_EQ(servo_get(1, 0, "VGN1", &value), 0);
    EXPECT_EQ(value, 321);
    ASSERT_EQ(nc.set_data(2, 2, 2, 42010, 3, sim::Datum::of(1500)), 0);
    // This controller hands the item over as its text.
    char fwd_g[32] = {};
    EXPECT_EQ(fn<int (*)(int, int, const char*, void*, int)>("NcGetParameter")(1, 1, "FWD_G_G1", fwd_g, 16), 0);
    EXPECT_STREQ(fwd_g, "1500");
    // A double read comes from the link as a double.
    ASSERT_EQ(nc.set_data(1, 1, 2, 42003, 3, sim::Datum::of(7)), 0);
    double smgst = -1;
    EXPECT_EQ(fn<int (*)(int, int, const char*, void*, int)>("NcGetParameter")(0, 0, "SMGST", &smgst, 5), 0);
    EXPECT_EQ(smgst, 7.0);
    // An item this controller hands over only as text gives a numeric request
    // its number, and a text request the decimal text.
    ASSERT_EQ(nc.set_data(1, 1, 1, 41001, 3, sim::Datum::of(99)), 0);
    std::int32_t sys_on = -1;
    EXPECT_EQ(fn<int (*)(int, int, const char*, void*, int)>("NcGetParameter")(0, 0, "SYS_ON", &sys_on, 3), 0);
    EXPECT_EQ(sys_on, 99);
    double sys_on_double = -1;
    EXPECT_EQ(fn<int (*)(int, int, const char*, void*, int)>("NcGetParameter")(0, 0, "SYS_ON", &sys_on_double, 5), 0);
    EXPECT_EQ(sys_on_double, 99.0);
    char sys_on_text[32] = {};
    EXPECT_EQ(fn<int (*)(int, int, const char*, void*, int)>("NcGetParameter")(0, 0, "SYS_ON", sys_on_text, 16), 0);
    EXPECT_STREQ(sys_on_text, "99");
    // G1bF: the minor class of type 1 is not 40000 above type 0's.
    auto set = fn<int (*)(int, int, int, int, const char*, int)>("NcSetAccelerationParameter");
    EXPECT_EQ(set(0, 0, 0, 1, "MAX_SPEED", 2222), 0);
    // MAX_SPEED for stage 0 and feed 1 is G1bF. Reading the NC item itself shows that the write
    // went to 41206, which a read back through the library would not prove.
    EXPECT_EQ(nc_value(1, 1, 1, 41206).number, 2222);
}

// The controller keeps the speeds and time constants as decimal text: the
// tunings read them as integers, the information pages as text.
TEST_F(TcpParameters, NumericParametersKeptAsTextReadAsNumbersAndAsText) {
    start();
    auto get = fn<int (*)(int, int, const char*, void*, int)>("NcGetParameter");
    auto get_acceleration = fn<int (*)(int, int, int, int, const char*, int*)>("NcGetAccelerationParameter");
    ASSERT_EQ(nc.set_data(1, 1, 2, 42001, 3, sim::Datum::of(40000)), 0);
    ASSERT_EQ(nc.set_data(1, 1, 2, 42004, 3, sim::Datum::of(35)), 0);
    std::int32_t rapid = -1;
    // One item is read three times with different type codes. The number and the text must agree,
    // so a caller can choose the form it needs.
    EXPECT_EQ(get(0, 0, "AFTER_INTERP_G0_MAX_SPEED", &rapid, 3), 0);
    EXPECT_EQ(rapid, 40000);
    char rapid_text[32] = {};
    EXPECT_EQ(get(0, 0, "AFTER_INTERP_G0_MAX_SPEED", rapid_text, 16), 0);
    EXPECT_STREQ(rapid_text, "40000");
    double rapid_double = -1;
    EXPECT_EQ(get(0, 0, "AFTER_INTERP_G0_MAX_SPEED", &rapid_double, 5), 0);
    EXPECT_EQ(rapid_double, 40000.0);
    int time_constant = 0;
    EXPECT_EQ(get_acceleration(1, 0, 0, 0, "TIME_CONSTANT1", &time_constant), 0);
    EXPECT_EQ(time_constant, 35);
    // A parameter that holds letters stays text, and a number request of it is refused.
    char base_i[32] = {};
    EXPECT_EQ(get(0, 0, "BASE_I", base_i, 16), 0);
    EXPECT_STREQ(base_i, "X");
    std::int32_t base_i_number = -1;
    // The text X has no number to give, so the call has to fail. The check asks for any result
    // other than 0 and does not fix a particular code.
    EXPECT_NE(get(0, 0, "BASE_I", &base_i_number, 3), 0);
    // A text goes over in the library's whole 32-byte field: the NC keeps the text before its NUL.
    EXPECT_EQ(fn<int (*)(int, int, const char*, const void*, int)>("NcSetParameter")(0, 0, "BASE_I", "W", 16), 0);
    EXPECT_EQ(get(0, 0, "BASE_I", base_i, 16), 0);
    EXPECT_STREQ(base_i, "W");
}

// ---------------------------------------------------------------- axis numbering

// Part systems [X0 excluded, X1, X2 excluded, X3] and [U, V], a PLC axis and a spindle.
sim::MachineSpec excluded_axes() {
    sim::MachineSpec spec = two_systems();
    auto& axes = spec.systems.at(0).axes;
    // The model must be a copy, because the assignment below replaces the very list that its
    // source stands in.
    const sim::AxisSpec model = axes.at(0);
    axes = {axis_like(model, "A", true), axis_like(model, "B"), axis_like(model, "C", true), axis_like(model, "D")};
    return spec;
}

class AxisNumbering : public Parameters {
protected:
    AxisNumbering() : Parameters(excluded_axes()) {}
};

TEST_F(AxisNumbering, SystemAxisToPlainSerialNumber) {
    start();
    auto convert = fn<int (*)(int, int, int*)>("ConvertSystemAxisToSerialAxis");
    struct Case {
        int system, axis, result, serial;
    };
    // The plain numbering counts excluded axes as well: the first system takes 0 to 3, U and V are
    // 4 and 5, the PLC axis is 6 and the spindle 7. One axis past the end of a system fails and
    // does not run on into the next system.
    for (const Case c : {Case{0, 0, 0, 0}, Case{0, 3, 0, 3}, Case{1, 1, 0, 5}, Case{2, 0, 0, 6}, Case{3, 0, 0, 7},
                         Case{0, 4, -1, -7}, Case{1, 2, -1, -7}, Case{2, 1, -1, -7}, Case{4, 0, -1, -7},
                         Case{-1, 0, -1, -7}, Case{0, -1, -1, -7}}) {
        int serial = -7;
        EXPECT_EQ(convert(c.system, c.axis, &serial), c.result) << c.system << "," << c.axis;
        EXPECT_EQ(serial, c.serial) << c.system << "," << c.axis;
    }
    EXPECT_EQ(convert(0, 0, nullptr), -1);
}

TEST_F(AxisNumbering, SerialOfNonExcludedAxesToSystemAxis) {
    start();
    auto convert = fn<int (*)(int, int*, int*)>("ConvertSerialAxisToSystemAxis");
    struct Case {
        int serial, result, system, axis;
    };
    // Eight axes, six of them counted: B, D, U, V, the PLC axis and the spindle.
    for (const Case c : {Case{0, 0, 0, 1}, Case{1, 0, 0, 3}, Case{2, 0, 1, 0}, Case{3, 0, 1, 1}, Case{4, 0, 2, 0},
                         Case{5, 0, 3, 0}, Case{6, 1, -7, -7}, Case{8, 1, -7, -7}, Case{-1, 1, -7, -7}}) {
        int system = -7, axis = -7;
        EXPECT_EQ(convert(c.serial, &system, &axis), c.result) << c.serial;
        EXPECT_EQ(system, c.system) << c.serial;
        EXPECT_EQ(axis, c.axis) << c.serial;
    }
    int system = 0;
    EXPECT_EQ(convert(0, &system, nullptr), -1);
    EXPECT_EQ(convert(0, nullptr, &system), -1);
}

TEST_F(AxisNumbering, AxisCountOfAPartSystemFromTheNc) {
    start();
    auto count_of = fn<int (*)(int, int*)>("GetSystemAxisNumber");
    // The count includes excluded axes: the first system answers 4 although two of its axes are
    // excluded. It is therefore no bound for the serial numbers of the test before.
    for (const auto& [system, expected] : std::vector<std::pair<int, int>>{{0, 4}, {1, 2}, {2, 1}}) {
        int count = -7;
        EXPECT_EQ(count_of(system, &count), 0);
        EXPECT_EQ(count, expected) << system;
    }
    int count = -7;
    EXPECT_NE(count_of(8, &count), 0) << "the NC has no such system";
    EXPECT_EQ(count, -7);
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, -1, kTimeOut, 1});
    EXPECT_EQ(count_of(0, &count), kTimeOut);
    EXPECT_EQ(lib->call("GetTimeOutFlg"), 1);
}

TEST_F(AxisNumbering, LinearMotorFromTheMotorKindOfSpec1) {
    start();
    auto linear_of = fn<int (*)(int, int, int*)>("IsLinearMotor");
    struct Case {
        long long spec1;
        int linear;
    };
    // The highest four bits decide: 6 and 8 mean linear, and the tested 0, 1, 7 and 15 do not. The
    // lower twelve bits do not matter, as 0x6FFF and 0x8123 show.
    for (const Case c : {Case{0x6000, 1}, Case{0x6FFF, 1}, Case{0x8000, 1}, Case{0x8123, 1}, Case{0x1000, 0},
                         Case{0x7000, 0}, Case{0x0000, 0}, Case{0xF000, 0}}) {
        set_servo_word(0, 5, 17, c.spec1);   // U: plain serial 4
        int linear = -7;
        EXPECT_EQ(linear_of(1, 0, &linear), 0);
        EXPECT_EQ(linear, c.linear) << std::hex << c.spec1;
    }
    int linear = -7;
    EXPECT_EQ(linear_of(1, 2, &linear), -1);
    EXPECT_EQ(linear, -7);
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kServoParameter, kTimeOut, 1});
    EXPECT_EQ(linear_of(1, 0, &linear), kTimeOut);
    EXPECT_EQ(lib->fn<int (*)(int, int)>("IsNoServo")(0, 0), 0);
}

TEST_F(AxisNumbering, RotationDirectionChecks) {
    start();
    auto ccw_of = fn<int (*)(int*, int*, int*)>("IsCounterClockwise");
    auto equal_of = fn<int (*)(int*, int*, int*, int*)>("IsEqualCCW");
    // ccw of U and V (system field 2).
    auto set_ccw = [this](int axis_field, int value) {
        ASSERT_EQ(nc.set_data(2, axis_field, 127, 7, 3, sim::Datum::of(value)), 0);
    };
    // The inputs are passed by pointer as well as the outputs, so they need variables of their
    // own, and a missing axis can be tested with a null pointer. Axis 2 is one past V.
    int system = 1, u = 0, v = 1, bad = 2, ccw = -7, equal = -7;
    set_ccw(1, 1);
    set_ccw(2, 1);
    EXPECT_EQ(ccw_of(&system, &u, &ccw), 0);
    EXPECT_EQ(ccw, 1);
    EXPECT_EQ(equal_of(&system, &u, &v, &equal), 0);
    EXPECT_EQ(equal, 1);
    set_ccw(2, 0);
    EXPECT_EQ(ccw_of(&system, &v, &ccw), 0);
    EXPECT_EQ(ccw, 0);
    EXPECT_EQ(equal_of(&system, &u, &v, &equal), 0);
    EXPECT_EQ(equal, 0);
    set_ccw(2, 2);
    EXPECT_EQ(ccw_of(&system, &v, &ccw), 0);
    EXPECT_EQ(ccw, 0) << "only 1 is counter-clockwise";

    // Both outputs hold results from the calls before, so they are set back to -7. Otherwise an
    // output that a failing call had written could not be told from an old one.
    ccw = -7;
    equal = -7;
    EXPECT_EQ(ccw_of(&system, &bad, &ccw), -1);
    EXPECT_EQ(ccw, -7);
    EXPECT_EQ(equal_of(&system, &u, &bad, &equal), -1);
    EXPECT_EQ(equal, -7);
    EXPECT_EQ(ccw_of(&system, nullptr, &ccw), -1);
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kCounterClockwise, kTimeOut, 1});
    EXPECT_EQ(ccw_of(&system, &u, &ccw), kTimeOut);
    const std::string log = trace();
    EXPECT_NE(log.find("IsCounterClockwise()"), std::string::npos);
    EXPECT_NE(log.find("IsEqualCCW()"), std::string::npos);
}

// Axes X, Y, Z of one part system, no PLC axis, the spindle.
class AxisNumberingAcrossSetUps : public Parameters {
protected:
    AxisNumberingAcrossSetUps() : Parameters(kvtif_testing::machine()) {}

    void set_excluded(int axis, bool excluded) { kvtif_testing::set_axis_excluded(nc, axis, excluded); }
    // The library stays loaded and is only shut down, reset and set up again, in this order.
    // Exclusions changed on the NC are picked up this way without a fresh load, which would hide
    // numbers kept from the set-up before.
    void set_up_again() {
        ASSERT_EQ(lib->call("KvtNcIfQuit"), 0);
        ASSERT_EQ(lib->call("KvtNcIfReset"), 0);
        ASSERT_EQ(init_and_target(), 0) << trace();
    }
    std::string shown_axes() {
        char text[64] = {};
        EXPECT_EQ(fn<int (*)(const char*, char*, int)>("NcGetInformation")("AXISNUM", text, 0), 0);
        return text;
    }
    // What each serial number of the shown axes converts to: "system,axis", or
    // "-" and the result where the conversion fails.
    std::vector<std::string> targets(int count) {
        auto convert = fn<int (*)(int, int*, int*)>("ConvertSerialAxisToSystemAxis");
        std::vector<std::string> out;
        for (int serial = 0; serial < count; ++serial) {
            int system = -7, axis = -7;
            const int r = convert(serial, &system, &axis);
            // The minus sign is a mark and not part of the result: the text -1 stands for result
            // 1, a serial number out of range. A result of -1 would show as two signs and a 1.
            out.push_back(r == 0 ? std::to_string(system) + "," + std::to_string(axis) : "-" + std::to_string(r));
        }
        return out;
    }
};

// The numbering the plug-ins show follows the NC's exclusions at each set-up:
// an excluded axis has no number of its own, the NC axes after it move up,
// and the spindle keeps its place right after the last counted NC axis. A
// number the shown axes no longer reach names no axis.
TEST_F(AxisNumberingAcrossSetUps, ExclusionChangedOnTheNcRenumbersAtTheNextSetUp) {
    start();
    using Targets = std::vector<std::string>;
    EXPECT_EQ(shown_axes(), "3");
    // The count shown is that of the NC axes, without the spindle, so one more number than the 3
    // converts. The spindle is system 2 because the PLC axes keep system number 1 even when there
    // are none.
    EXPECT_EQ(targets(5), (Targets{"0,0", "0,1", "0,2", "2,0", "-1"}));

    set_excluded(2, true);
    set_up_again();
    EXPECT_EQ(shown_axes(), "2");
    EXPECT_EQ(targets(5), (Targets{"0,0", "0,1", "2,0", "-1", "-1"}));
    int serial = -7;
    EXPECT_EQ(fn<int (*)(int, int, int*)>("ConvertSystemAxisToSerialAxis")(0, 2, &serial), 0);
    EXPECT_EQ(serial, 2) << "the plain numbering still counts Z";

    // X is excluded and Z counted again in one step. The count stays at 2, so just the targets
    // show that the numbering was rebuilt: serial 0 now means Y at axis 1 and no longer X.
    set_excluded(0, true);
    set_excluded(2, false);
    set_up_again();
    EXPECT_EQ(shown_axes(), "2");
    EXPECT_EQ(targets(5), (Targets{"0,1", "0,2", "2,0", "-1", "-1"}));

    // With no axis excluded the first numbering must return in full, which shows that nothing of
    // the earlier exclusions is left in the library.
    set_excluded(0, false);
    set_up_again();
    EXPECT_EQ(targets(5), (Targets{"0,0", "0,1", "0,2", "2,0", "-1"}));
}

}  // namespace parameters_testing
