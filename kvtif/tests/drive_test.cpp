// The drive operation tables on the simulated NC. Most tests call the
// library's internal operations, compiled into this program, and watch every
// CtrlLink32 item call they make; the set-up and closing steps are checked on
// the library loaded by path, as plug-ins reach it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ncwire/nc_item_numbers.h"
#include "kvtif/drive_operations.h"
#include "kvtif/msequence.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/sampling_conversions.h"
#include "kvtif/sampling_items.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "outside/ctrllink32/ctrllink32.h"
#include "platform/clock.h"
#include "sim/machine.h"
#include "sim/nc.h"
#include "sim/zpk_server.h"

#include "kvtif/tests/kvtif_fixture.h"

namespace {

// One item call of the library under test: address fields as the NC sees
// them (axis 1-based), classes, the value written or read, and when.
struct ItemCall {
    bool write = false;
    int system = 0;
    int axis = 0;
    int major = 0;
    int minor = 0;
    long long value = 0;
    // Same clock as now_ms(), so a start time taken in a test can be subtracted from it.
    long long at_ms = 0;
};

struct Recorder {
    // In call order. The fixture's mark is an index into this list, so emptying the list while a
    // mark is set would make that mark point past the end.
    std::vector<ItemCall> calls;
    // Answers a read instead of the NC when it returns true (value, result).
    std::function<bool(const ItemCall&, std::int32_t&, int&)> answer;
    // Drops a write before it reaches the NC when it returns true.
    std::function<bool(const ItemCall&)> drop;
};

// One shared object, because the two C functions below have no fixture through which to reach a
// recorder.
Recorder& recorder() {
    static Recorder r;
    return r;
}

long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock::current().now().time_since_epoch())
        .count();
}

ItemCall call_of(bool write, uint32_t address, int major, int minor, int axis_bit) {
    ItemCall c;
    c.write = write;
    c.system = static_cast<int>((address >> 8) & 0xFF);
    // The axis arrives as a one-bit mask: 0x2 has one trailing zero and becomes axis 2. Zero means
    // no axis and is handled apart, since __builtin_ctz is undefined for 0.
    c.axis = axis_bit == 0 ? 0 : __builtin_ctz(static_cast<unsigned>(axis_bit)) + 1;
    c.major = major;
    c.minor = minor;
    // Stamped on entry, before an answer function or the real layer runs, so the answer functions
    // can decide by this time.
    c.at_ms = now_ms();
    return c;
}

// Types 1, 2 and 3 are signed integers of 1, 2 and 4 bytes. Another type is recorded as 0, so a
// test cannot check its value through the recorder.
long long number_of(const void* value, int type) {
    if (type == 1) return *static_cast<const std::int8_t*>(value);
    if (type == 2) return *static_cast<const std::int16_t*>(value);
    if (type == 3) return *static_cast<const std::int32_t*>(value);
    return 0;
}

}  // namespace

// CtrlLink32's item calls as the compiled-in library makes them: recorded,
// then passed on to the real layer unless the test answers or drops them.
extern "C" int kezGetData(int zero, uint32_t address, int major, int minor, int axis_bit, void* value, int type) {
    // The library's calls resolve to this definition; RTLD_NEXT finds the one that comes after it
    // in the search order, which is the real layer. The lookup is done once.
    static auto real = reinterpret_cast<decltype(&kezGetData)>(::dlsym(RTLD_NEXT, "kezGetData"));
    ItemCall c = call_of(false, address, major, minor, axis_bit);
    int result = 0;
    std::int32_t answer = 0;
    // The call handed to the answer function has no value yet. Result and answer start at 0, so a
    // function that just returns true answers 0 with success.
    if (recorder().answer && recorder().answer(c, answer, result)) {
        if (type == 2) {
            const auto v = static_cast<std::int16_t>(answer);
            std::memcpy(value, &v, 2);
        } else if (type == 3) {
            std::memcpy(value, &answer, 4);
        }
    } else {
        result = real(zero, address, major, minor, axis_bit, value, type);
    }
    // Taken from the caller's buffer after the call, so the record shows what the library
    // received, whether the NC or the test answered.
    c.value = number_of(value, type);
    recorder().calls.push_back(c);
    return result;
}

extern "C" int kezSetData(int zero, uint32_t address, int major, int minor, int axis_bit, void* value, int type) {
    static auto real = reinterpret_cast<decltype(&kezSetData)>(::dlsym(RTLD_NEXT, "kezSetData"));
    ItemCall c = call_of(true, address, major, minor, axis_bit);
    c.value = number_of(value, type);
    recorder().calls.push_back(c);
    // The write is already recorded at this point, so a dropped write still shows up in writes().
    // The library is told 0, success, and can notice the loss only by what the NC fails to do
    // afterwards.
    if (recorder().drop && recorder().drop(c)) return 0;
    return real(zero, address, major, minor, axis_bit, value, type);
}

namespace {

using namespace kvtif_testing;

// Classes on controller type 0 (part-system variant).
constexpr int kDrive = 200;
constexpr int kSampling = 74;
// First of a row of consecutive minor classes: word k is expected at 41 + k, for k from 0 to 7.
constexpr int kMinor18 = 41;
constexpr int kMinor39 = 77;
constexpr int kMinor68 = 1, kMinor69 = 2, kMinor70 = 3, kMinor71 = 4, kMinor77 = 106;
// The register exchange: 82 carries the register number in its upper half and the value in its
// lower half, 83 is written as 0, 81 carries the request word and 84 holds the answer.
constexpr int kMinor81 = 200, kMinor82 = 202, kMinor83 = 203, kMinor84 = 212, kMinor86 = 221;
// First of the row for a tandem slave's words, used as 45 + k in the same way as item 18's row.
constexpr int kMinor101 = 45;

// Axis X drives by items (kind 0), Y by registers (kind 2); Z reports kind
// 1, which has no operations; the PLC axis's drive says 0 but a PLC axis is
// always driven by registers.
sim::MachineSpec drive_machine() {
    sim::MachineSpec spec = machine();
    auto& axes = spec.systems.at(0).axes;
    axes.at(0).drive_kind = 0;
    axes.at(0).drive_factor = 1500;
    axes.at(1).drive_kind = 2;
    axes.at(1).drive_factor = 2048;
    axes.at(2).drive_kind = 1;
    // Copied from Y after Y was set up, so the PLC axis starts with Y's drive factor of 2048; only
    // its name and drive kind differ.
    sim::AxisSpec plc = axes.at(1);
    plc.name = "P";
    plc.drive_kind = 0;
    spec.plc_axes.push_back(plc);
    return spec;
}

// CtrlLink32 stays loaded from test to test in this program: its first
// exchange with a new NC may still meet the link to the one before.
void reach_this_nc() {
    // The result is deliberately ignored: a failure of this first exchange is what the call is
    // there to absorb.
    std::int32_t probe = 0;
    kezGetData(0, 0x01000000u, 1, 2, 0, &probe, 3);
}

// Indexes as the library counts them, from 0. The NC side counts from 1, which is why the tests
// compare with kX + 1 or kY + 1.
constexpr int kX = 0, kY = 1, kZ = 2;
constexpr int kPlcSystem = 1;   // the PLC-axis group follows the one part system
constexpr int kSpindleSystem = 2;

// Runs the compiled-in library code against the simulated NC with its item calls recorded. SetUp
// carries out the set-up steps by hand up to the binding of the drive tables; a test then marks a
// point, calls an operation and examines the calls made since the mark.
class Drives : public KvtifOnSimulatedNc {
protected:
    explicit Drives(sim::MachineSpec spec = drive_machine()) : KvtifOnSimulatedNc(std::move(spec)) {}

    void SetUp() override {
        KvtifOnSimulatedNc::SetUp();
        kvtif::fill_paths();
        // fill_paths() takes the folder of the module that contains it, here the test program, so
        // the two CSV paths are pointed at the distribution folder afterwards. The order of these
        // lines matters.
        kvtif::paths().servo_csv = KVTIF_DIST_DIR "/servo.csv";
        kvtif::paths().nc_csv = KVTIF_DIST_DIR "/nc.csv";
        kvtif::read_log_settings();
        // State is process-wide and outlives a test. These fields are changed by some tests, for
        // example plc_support by a failed PLC-axis factor read, so they are put back before the
        // layout is read.
        kvtif::state().controller_type = kvtif::kControllerR5qt;
        kvtif::state().sampling_kind = 0;
        kvtif::state().plc_support = 1;
        kvtif::set_current_system_kind(kvtif::kSystemKindNc);
        reach_this_nc();
        ASSERT_EQ(kvtif::read_model_code(), 0);
        ASSERT_EQ(kvtif::read_layout(), 0);
        // The table is process-wide too. A test that selects nothing, such as the mode case
        // without signals, would otherwise work on the items of the test before it.
        kvtif::sampling_items().clear();
        // Emptied after the layout read, so the recording starts with the calls of the binding.
        recorder() = Recorder{};
        ASSERT_EQ(kvtif::BuildDriveOperations(), 0);
    }
    void TearDown() override {
        // Answer functions may hold references to locals of the test body, which are gone by now,
        // so they have to be removed before the base class closes down.
        recorder() = Recorder{};
        KvtifOnSimulatedNc::TearDown();
    }

    // The calls of the library since the last mark.
    std::vector<ItemCall> calls_since_mark() const {
        // Returns a copy, so a list taken earlier stays as it was while further calls are
        // recorded.
        return {recorder().calls.begin() + static_cast<long>(m_mark), recorder().calls.end()};
    }
    void mark() { m_mark = recorder().calls.size(); }
    std::vector<ItemCall> writes() const {
        std::vector<ItemCall> out;
        for (const ItemCall& c : calls_since_mark())
            if (c.write) out.push_back(c);
        return out;
    }
    int count(bool write, int major, int minor) const {
        int n = 0;
        for (const ItemCall& c : calls_since_mark()) n += c.write == write && c.major == major && c.minor == minor;
        return n;
    }
    // A drive register of axis (system field, axis field) as the NC's drive holds it.
    long long drive_register(int system, int axis, int reg) {
        // Talks to the simulated NC directly instead of through kezSetData, so checking a register
        // adds nothing to the recorded calls. System and axis are given in the NC's numbering,
        // from 1.
        sim::Datum d;
        EXPECT_EQ(nc.set_data(system, axis, kDrive, kMinor82, 3, sim::Datum::of(static_cast<long long>(reg) << 16)), 0);
        EXPECT_EQ(nc.set_data(system, axis, kDrive, kMinor81, 3, sim::Datum::of(0x201)), 0);
        EXPECT_EQ(nc.get_data(system, axis, kDrive, kMinor84, 3, d), 0);
        // The lower half is the value and is not sign-extended: a register holding -2 reads as
        // 0xFFFE.
        return d.number & 0xFFFF;
    }
    void set_drive_register(int system, int axis, int reg, int value) {
        // The mask keeps a negative or wide value from spilling into the register number in the
        // upper half. Request word 0x281 writes, while drive_register() reads with 0x201.
        ASSERT_EQ(nc.set_data(system, axis, kDrive, kMinor82, 3,
                              sim::Datum::of((static_cast<long long>(reg) << 16) | (value & 0xFFFF))),
                  0);
        ASSERT_EQ(nc.set_data(system, axis, kDrive, kMinor81, 3, sim::Datum::of(0x281)), 0);
    }

private:
    // An index rather than an iterator, since the list may reallocate as calls are added.
    std::size_t m_mark = 0;
};

// --- binding -----------------------------------------------------------------

TEST_F(Drives, EachAxisGetsTheTableOfItsDriveKind) {
    struct Case {
        int system, axis, kind;
        const kvtif::DriveOperationTable* table;
    };
    // Z's kind 1 is kept in the entry although no table goes with it. The PLC axis shows kind 2
    // although its machine specification says 0.
    for (const Case c : {Case{0, kX, 0, &kvtif::kDriveKind0Table}, Case{0, kY, 2, &kvtif::kDriveKind2Table},
                         Case{0, kZ, 1, nullptr}, Case{kPlcSystem, 0, 2, &kvtif::kDriveKind2Table},
                         Case{kSpindleSystem, 0, 2, &kvtif::kDriveKind2Table}}) {
        const kvtif::DriveOperationsEntry* entry = kvtif::drive_operations(c.system, c.axis);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->kind, c.kind) << c.system << "," << c.axis;
        EXPECT_EQ(entry->table, c.table) << c.system << "," << c.axis;
    }
    // Two kinds of absence: an index inside the table without an axis gives an entry whose table
    // is null, whereas an index outside the table gives no entry at all.
    EXPECT_EQ(kvtif::drive_operations(0, 3)->table, nullptr) << "no axis there";
    EXPECT_EQ(kvtif::drive_operations(9, 0), nullptr);
    EXPECT_EQ(kvtif::drive_operations(0, 8), nullptr);

    // Rebuilt: item 86 is read for the part system's three axes only.
    mark();
    ASSERT_EQ(kvtif::BuildDriveOperations(), 0);
    // Three reads for X, Y and Z; the PLC axis and the spindle are bound without a question to the
    // NC.
    EXPECT_EQ(count(false, kDrive, kMinor86), 3);
    for (const ItemCall& c : calls_since_mark()) EXPECT_EQ(c.system, 1) << "only part system 1 is asked";
}

TEST_F(Drives, FailedDriveKindReadFailsTheBindingAndLeavesNoTable) {
    recorder().answer = [](const ItemCall& c, std::int32_t&, int& result) {
        // Axis 2 in the NC's numbering is Y. Returning false for the other calls lets them
        // through, so X is bound normally before the failure.
        if (c.major != kDrive || c.minor != kMinor86 || c.axis != 2) return false;
        result = kvtif::kNcTimeOut;
        return true;
    };
    EXPECT_EQ(kvtif::BuildDriveOperations(), kvtif::kNcTimeOut);
    // SetUp had already bound Y once, so a null table here shows that the failed rebuild did not
    // leave the earlier binding in place.
    EXPECT_EQ(kvtif::drive_operations(0, kY)->table, nullptr);
    EXPECT_EQ(kvtif::drive_operations(0, kX)->table, &kvtif::kDriveKind0Table) << "bound before the failure";
    EXPECT_NE(trace().find("ERROR_CHECK( 0x82020014 )"), std::string::npos);
}

TEST_F(Drives, TcpControllerDrivesEveryAxisByRegistersWithoutAsking) {
    kvtif::state().controller_type = kvtif::kControllerR31;
    mark();
    ASSERT_EQ(kvtif::BuildDriveOperations(), 0);
    EXPECT_TRUE(calls_since_mark().empty());
    // Z is included: its drive kind 1 has no operations on type 0, but on type 1 the kind is not
    // asked for and the register table applies.
    for (int axis : {kX, kY, kZ}) EXPECT_EQ(kvtif::drive_operations(0, axis)->table, &kvtif::kDriveKind2Table);
    kvtif::state().controller_type = kvtif::kControllerR5qt;
}

TEST_F(Drives, AnAxisWithoutTableRefusesItsOperationsButEndsQuietly) {
    // The two end calls succeed for an axis without operations, so a closing pass over the axes
    // need not know which of them have a table. The other operations report -1 and leave the
    // output alone.
    EXPECT_EQ(kvtif::DriveEndAtQuit(0, kZ), 0);
    EXPECT_EQ(kvtif::DriveEndSampling(0, kZ), 0);
    int value = 7;
    EXPECT_EQ(kvtif::DriveInformation(0, kZ, 2, &value), -1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(kvtif::DriveSelectSignal(0, kZ, 1), -1);
    EXPECT_EQ(kvtif::DriveEndAtQuit(9, 0), -1) << "outside the table";
    // A kind 0 drive has no measurement sampling.
    EXPECT_EQ(kvtif::DriveSelectMeasurementSignal(0, kX, 1, 0), -1);
    const std::int64_t line[1] = {5};
    unsigned char out[64] = {};
    EXPECT_EQ(kvtif::DriveUnpackMeasurementLine(0, kX, 1, line, out), -1);
}

// --- register handshake ------------------------------------------------------

TEST_F(Drives, RegisterWriteSendsTheRequestAndReturnsAtTheAcknowledge) {
    // Register number and value go out together as 0x20031234, and the request word 0x281 comes
    // last, when the data it refers to is already in place.
    mark();
    ASSERT_EQ(kvtif::WriteDriveRegister(0, kY, 0x2003, 0x1234), 0);
    const auto w = writes();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].minor, kMinor82);
    EXPECT_EQ(w[0].value, 0x20031234);
    EXPECT_EQ(w[1].minor, kMinor83);
    EXPECT_EQ(w[1].value, 0);
    EXPECT_EQ(w[2].minor, kMinor81);
    EXPECT_EQ(w[2].value, 0x281);
    for (const ItemCall& c : w) {
        EXPECT_EQ(c.system, 1);
        EXPECT_EQ(c.axis, kY + 1);
    }
    EXPECT_EQ(count(false, kDrive, kMinor84), 1) << "acknowledged at the first read";
    EXPECT_EQ(drive_register(1, kY + 1, 0x2003), 0x1234);

    // A value wider than 16 bits travels as its lower half.
    ASSERT_EQ(kvtif::WriteDriveRegister(0, kY, 0x2003, -2), 0);
    // -2 is 0xFFFFFFFE; its lower half 0xFFFE reaches the register, and the register number above
    // it stays intact.
    EXPECT_EQ(drive_register(1, kY + 1, 0x2003), 0xFFFE);
}

TEST_F(Drives, RegisterWritePollsEveryTenMillisecondsAndGivesUpAfterTenSeconds) {
    // The acknowledge arrives 35 ms late: reads at 0, 10, 20, 30 and 40 ms.
    long long start = now_ms();
    recorder().answer = [&](const ItemCall& c, std::int32_t& value, int& result) {
        if (c.minor != kMinor84) return false;
        // The late answer repeats the value written, 0x42. 35 ms falls between the polls at 30 and
        // 40 ms, so the fifth read is the first to see it.
        value = c.at_ms - start >= 35 ? 0x0042 : 0;
        result = 0;
        return true;
    };
    mark();
    ASSERT_EQ(kvtif::WriteDriveRegister(0, kY, 0x2003, 0x42), 0);
    std::vector<long long> reads;
    for (const ItemCall& c : calls_since_mark())
        if (!c.write) reads.push_back(c.at_ms - start);
    EXPECT_EQ(reads, (std::vector<long long>{0, 10, 20, 30, 40}));

    // No acknowledge: -3 once the timer that runs from the second read fires.
    recorder().answer = [](const ItemCall& c, std::int32_t& value, int& result) {
        if (c.minor != kMinor84) return false;
        // Differs from the written 0x42, so the answer can be read but never counts as the
        // acknowledge.
        value = 0x7777;
        result = 0;
        return true;
    };
    start = now_ms();
    mark();
    EXPECT_EQ(kvtif::WriteDriveRegister(0, kY, 0x2003, 0x42), kvtif::kTimedOut);
    const long long elapsed = now_ms() - start;
    // The timer starts with the second read, 10 ms in, and runs for 10 s, which gives 10010 ms.
    // One more poll interval is allowed for noticing it, and the poll count follows from the same
    // figures at one read per 10 ms.
    EXPECT_GE(elapsed, 10010);
    EXPECT_LE(elapsed, 10020);
    const int polls = count(false, kDrive, kMinor84);
    EXPECT_GE(polls, 1000);
    EXPECT_LE(polls, 1003);
    // The next write is acknowledged as usual.
    recorder().answer = nullptr;
    // Shows that the expiry of the previous wait does not carry over into the next one.
    EXPECT_EQ(kvtif::WriteDriveRegister(0, kY, 0x2003, 0x43), 0);

    // An unreadable acknowledge ends the wait with -1.
    recorder().answer = [](const ItemCall& c, std::int32_t&, int& result) {
        if (c.minor != kMinor84) return false;
        result = kvtif::kNcTimeOut;
        return true;
    };
    // Unlike a refused request, whose NC code is passed on, a failed acknowledge read is reported
    // as plain -1.
    EXPECT_EQ(kvtif::WriteDriveRegister(0, kY, 0x2003, 0x44), -1);
}

TEST_F(Drives, RegisterWriteRequestFailureIsReturned) {
    // The refusal hits the request word, so the write must end with that code and not start to
    // poll.
    nc.inject(sim::Fault{sim::Fault::Kind::refuse_write, nc_item::kDriveRequest, static_cast<std::int32_t>(0x80010001u), 1});
    mark();
    EXPECT_EQ(kvtif::WriteDriveRegister(0, kY, 0x2003, 1), static_cast<int>(0x80010001u));
    EXPECT_EQ(count(false, kDrive, kMinor84), 0);
}

TEST_F(Drives, RegisterReadWaitsFiftyMillisecondsAndTakesTheAnswerOfItsRegister) {
    set_drive_register(1, kY + 1, 0x100F, 0xBEEF);
    const long long start = now_ms();
    mark();
    int value = 0;
    ASSERT_EQ(kvtif::ReadDriveRegister(0, kY, 0x100F, &value), 0);
    // 0xBEEF has its top bit set: sign extension would give -16657 instead of 48879.
    EXPECT_EQ(value, 0xBEEF) << "zero-extended";
    const auto calls = calls_since_mark();
    // Three writes and one read, as in a register write, but with a zero value half and request
    // word 0x201. The read comes 50 ms after the start.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].value, 0x100F0000);
    EXPECT_EQ(calls[2].minor, kMinor81);
    EXPECT_EQ(calls[2].value, 0x201);
    EXPECT_FALSE(calls[3].write);
    EXPECT_EQ(calls[3].at_ms - start, 50);
    // The trace prints register numbers in decimal: 4111 is 0x100F.
    EXPECT_NE(trace().find("\t\tDataCheck:GetData=4111, ParamNam1=4111"), std::string::npos);
}

TEST_F(Drives, RegisterReadRetriesAMismatchUpToTheTransferRetryCount) {
    // Written before the call so that this read runs with three retries. The file keeps the
    // fixture's own settings in front.
    write_file(kvt_ini(), settings() + "[CommonSetting]\r\nTranRetryCnt=3\r\n");
    recorder().answer = [](const ItemCall& c, std::int32_t& value, int& result) {
        if (c.minor != kMinor84) return false;
        value = 0x10010005;   // names register 0x1001
        result = 0;
        return true;
    };
    const long long start = now_ms();
    mark();
    int value = -5;
    EXPECT_EQ(kvtif::ReadDriveRegister(0, kY, 0x100F, &value), -1);
    // The caller's variable is written on success only; 5, the value of the wrong register, must
    // not leak out.
    EXPECT_EQ(value, -5);
    EXPECT_EQ(count(false, kDrive, kMinor84), 4) << "the first attempt and three retries";
    EXPECT_EQ(count(true, kDrive, kMinor81), 4) << "controller type 0 asks again at every attempt";
    // Four attempts of 50 ms each with 1 ms between them: 200 + 3 = 203 ms.
    EXPECT_EQ(now_ms() - start, 4 * 50 + 3 * 1);

    // A failed read counts as a failed attempt too; the fourth attempt succeeds.
    int attempts = 0;
    recorder().answer = [&](const ItemCall& c, std::int32_t& answer, int& result) {
        if (c.minor != kMinor84) return false;
        // The count goes up on each acknowledge read: the first three fail, and the fourth names
        // register 0x100F in its upper half and carries the value 9.
        if (++attempts < 4) {
            result = kvtif::kNcTimeOut;
        } else {
            answer = 0x100F0009;
            result = 0;
        }
        return true;
    };
    EXPECT_EQ(kvtif::ReadDriveRegister(0, kY, 0x100F, &value), 0);
    EXPECT_EQ(value, 9);
}

// --- kind 0 ------------------------------------------------------------------

struct ModeCase {
    std::vector<int> signals;   // items selected for the axis, in order
    int mode;
};

class Kind0Mode : public Drives, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(Kind0Mode, StartWritesTheModeOfTheSelectedSignals) {
    const ModeCase& c = GetParam();
    // Put straight into the table under group 0, X's plain serial number, without going through
    // DriveSelectSignal, so the case alone decides which items exist and in what order.
    for (int signal : c.signals) ASSERT_GE(kvtif::sampling_items().select(0, signal, kvtif::kWidth2, 0), 0);
    mark();
    ASSERT_EQ(kvtif::DriveStartExcitation(0, kX, 0), 0);
    const auto w = writes();
    // Eleven writes in a fixed order: the request, the mode, eight selection words and the start.
    // The request and the mode come before the words.
    ASSERT_EQ(w.size(), 11u);
    EXPECT_EQ(w[0].minor, kMinor70);
    EXPECT_EQ(w[0].value, 1);
    EXPECT_EQ(w[1].minor, kMinor71);
    EXPECT_EQ(w[1].value, c.mode);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(w[2 + k].minor, kMinor18 + k);
        EXPECT_EQ(w[2 + k].system, 0) << "NC-wide";
        // The lower half is X's number, serial 0 + 1; the upper half counts the word, so word 3 is
        // 0x30001.
        EXPECT_EQ(w[2 + k].value, 1 + k * 65536);
    }
    EXPECT_EQ(w[10].minor, kMinor69);
    EXPECT_EQ(w[10].value, 1);
    // The request, the mode and the start go to the axis itself, whereas the eight words between
    // them are NC-wide.
    for (int i : {0, 1, 10}) {
        EXPECT_EQ(w[i].system, 1);
        EXPECT_EQ(w[i].axis, kX + 1);
    }
}

// Order and number both matter: items 1 then 2 give 0x115, but 2 then 1 give 0, and so does the
// same pair followed by a third item. Without items the mode is 0 as well.
INSTANTIATE_TEST_SUITE_P(Signals, Kind0Mode,
                         ::testing::Values(ModeCase{{2}, 0x113}, ModeCase{{5}, 0}, ModeCase{{5, 1}, 0x110},
                                           ModeCase{{5, 6}, 0x115}, ModeCase{{5, 7}, 0x114},
                                           ModeCase{{1, 2}, 0x115}, ModeCase{{8, 9}, 0x114},
                                           ModeCase{{2, 1}, 0}, ModeCase{{1, 2, 5}, 0}, ModeCase{{}, 0}));

TEST_F(Drives, Kind0SelectionMapsSignalsToItemsChannelsAndChannelWords) {
    auto& items = kvtif::sampling_items();
    for (int signal : {4, 7, 9, 3, 1})
        ASSERT_EQ(kvtif::DriveSelectSignal(0, kX, signal), 0) << signal;
    // Signal 4 selects items 1 and 2, 7 items 6 and 5, 9 items 10 and 8;
    // signal 3 has nothing to select; signal 1 reuses item 1.
    ASSERT_EQ(items.selected_count(), 6);
    struct Item {
        int signal, width, conversion;
    };
    const Item expected[] = {{1, 4, 0}, {2, 4, 0}, {6, 8, 3}, {5, 8, 5}, {10, 8, 7}, {8, 8, 7}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(items.selected(i).group, 0);
        EXPECT_EQ(items.selected(i).signal, expected[i].signal);
        EXPECT_EQ(items.selected(i).width, expected[i].width);
        EXPECT_EQ(items.selected(i).conversion, expected[i].conversion);
    }
    // Five signals make four channels, because signal 3 adds none. Signal 1 adds a channel but no
    // item, as it points back to item 1 at index 0.
    ASSERT_EQ(items.channel_count(), 4);
    struct Channel {
        int combination, a, b;
    };
    const Channel channels[] = {{kvtif::kChannelDifference, 1, 0},   // item 2 - item 1
                                {kvtif::kChannelDifference, 2, 3},   // item 6 - item 5
                                {kvtif::kChannelSum, 4, 5},          // item 10 + item 8
                                {kvtif::kChannelSingle, 0, 0}};      // item 1
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items.channel(i).combination, channels[i].combination) << i;
        EXPECT_EQ(items.channel(i).a, channels[i].a) << i;
        if (channels[i].combination != kvtif::kChannelSingle) {
            EXPECT_EQ(items.channel(i).b, channels[i].b) << i;
        }
    }

    // The channel words follow the selected items of the axis; another axis's
    // item is passed over but keeps its place.
    ASSERT_GE(items.select(1, 5, kvtif::kWidth4, 0), 0);
    mark();
    // The third argument is the axis number carried in the lower half of each word.
    ASSERT_EQ(kvtif::DriveMsequenceChannels(0, kX, 1), 0);
    const auto w = writes();
    ASSERT_EQ(w.size(), 6u);
    // One code per selected item in list order. Items 1 and 2 both give 0x1030001, the current
    // feedback word for this axis; items 6, 5, 10 and 8 give codes 10, 4, 1 and 0.
    const int codes[] = {3, 3, 10, 4, 1, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(w[i].minor, kMinor18 + i);
        EXPECT_EQ(w[i].system, 0);
        EXPECT_EQ(w[i].value, ((0x100LL + codes[i]) << 16) + 1) << i;
    }
}

TEST_F(Drives, Kind0GeneratorWordsEndsAndFactor) {
    mark();
    ASSERT_EQ(kvtif::DriveInjectionPoint(0, kX, 2), 0);
    ASSERT_EQ(kvtif::DriveExcitationGain(0, kX, 99), 0);
    ASSERT_EQ(kvtif::DriveEndAtQuit(0, kX), 0);
    ASSERT_EQ(kvtif::DriveEndSampling(0, kX), 0);
    EXPECT_EQ(kvtif::DriveRegisterStages(0, kX, 5), 0);
    EXPECT_EQ(kvtif::DriveGenerationExponent(0, kX, 5), 0);
    EXPECT_EQ(kvtif::DriveSamplingExponent(0, kX, 5), 0);
    int first = -7, second = -7;
    EXPECT_EQ(kvtif::DriveSettingLimits(0, kX, "REG_NUM", &first, &second), 0);
    // The limit query succeeds without having limits to report, so a caller has to give both
    // outputs a meaningful value beforehand.
    EXPECT_EQ(first, -7);
    EXPECT_EQ(second, -7);
    auto w = writes();
    // Seven setting and end calls lead to four writes: injection point, gain and the two ends.
    ASSERT_EQ(w.size(), 4u) << "the register settings do not reach a kind 0 drive";
    EXPECT_EQ(w[0].minor, kMinor68);
    // The lower half is 3 for injection point 2.
    EXPECT_EQ(w[0].value, 0x640003);
    EXPECT_EQ(w[1].minor, kMinor68);
    // The upper half 0x63 is the gain of 99.
    EXPECT_EQ(w[1].value, 0x630064);
    EXPECT_EQ(w[2].minor, kMinor70);
    EXPECT_EQ(w[2].value, 0);
    EXPECT_EQ(w[3].minor, kMinor70);
    for (const ItemCall& c : w) EXPECT_EQ(c.axis, kX + 1);

    // The factor: mode 2 asked for, item 77 read, the request ended.
    ASSERT_EQ(nc.set_data(1, kX + 1, kDrive, kMinor77, 3, sim::Datum::of(1500)), 0);
    mark();
    double factor = 0.0;
    ASSERT_EQ(kvtif::DriveConversionFactor(0, kX, 0, &factor), 0);
    EXPECT_EQ(factor, 1500.0);
    const auto calls = calls_since_mark();
    // The request is raised, mode 2 is written, the factor is read and the request is lowered
    // again, in exactly this order.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].minor, kMinor70);
    EXPECT_EQ(calls[0].value, 1);
    EXPECT_EQ(calls[1].minor, kMinor71);
    EXPECT_EQ(calls[1].value, 2);
    EXPECT_FALSE(calls[2].write);
    EXPECT_EQ(calls[2].minor, kMinor77);
    EXPECT_EQ(calls[3].minor, kMinor70);
    EXPECT_EQ(calls[3].value, 0);
    mark();
    // With third argument 1 a kind 0 drive does nothing and reports success, so the value put in
    // beforehand comes back.
    factor = -1.0;
    EXPECT_EQ(kvtif::DriveConversionFactor(0, kX, 1, &factor), 0);
    EXPECT_EQ(factor, -1.0);
    EXPECT_TRUE(calls_since_mark().empty());

    // An unreadable factor is -1 and leaves the request standing.
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kDriveFactor, kvtif::kNcTimeOut, 1});
    mark();
    EXPECT_EQ(kvtif::DriveConversionFactor(0, kX, 0, &factor), -1);
    w = writes();
    // Just the request and the mode: the closing write of 0 is not made once the read has failed.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w.back().minor, kMinor71);
}

TEST_F(Drives, Kind0DriveInformationIsFixed) {
    double d = -1.0;
    int i = -1;
    EXPECT_EQ(kvtif::DriveInformation(0, kX, 1, &d), 0);
    EXPECT_EQ(d, 0.8888888888888888);
    for (int code = 2; code <= 7; ++code) {
        i = -1;
        EXPECT_EQ(kvtif::DriveInformation(0, kX, code, &i), 0);
        EXPECT_EQ(i, 0) << code;
    }
    for (int code = 8; code <= 10; ++code) {
        d = -1.0;
        EXPECT_EQ(kvtif::DriveInformation(0, kX, code, &d), 0);
        EXPECT_EQ(d, 0.0) << code;
    }
    d = -1.0;
    mark();
    EXPECT_EQ(kvtif::DriveInformation(0, kX, 11, &d), 0);
    // Code 11 succeeds without an answer, so a caller can tell only by the value it stored before
    // the call.
    EXPECT_EQ(d, -1.0) << "untouched";
    EXPECT_TRUE(calls_since_mark().empty());
}

// --- kind 2 ------------------------------------------------------------------

TEST_F(Drives, Kind2StartWritesTheSelectionWordsOfTheAxisAndItsTandemSlave) {
    mark();
    ASSERT_EQ(kvtif::DriveStartExcitation(0, kY, 0), 0);
    auto w = writes();
    // Four selection words and the start. The last argument 0 means that there is no tandem slave.
    ASSERT_EQ(w.size(), 5u);
    const long long words[] = {0x2000000, 0x2010000, 0x3000000, 0x3010000};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(w[k].minor, kMinor18 + k);
        EXPECT_EQ(w[k].system, 0);
        EXPECT_EQ(w[k].value, words[k] + 2) << "plain serial 1 + 1";
    }
    EXPECT_EQ(w[4].minor, kMinor69);
    EXPECT_EQ(w[4].axis, kY + 1);

    mark();
    ASSERT_EQ(kvtif::DriveStartExcitation(0, kY, 3), 0);
    w = writes();
    ASSERT_EQ(w.size(), 9u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(w[4 + k].minor, kMinor101 + k);
        // The slave's number is added as given, here 3, while the master's own words are built
        // from its serial number + 1. The slave's four words follow the master's directly.
        EXPECT_EQ(w[4 + k].value, words[k] + 3);
    }
}

struct SignalCase {
    int signal;
    int sampling_kind;
    int system;
    int item, width, conversion;   // item -1: refused
};

class Kind2Signals : public Drives, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(Kind2Signals, SelectTheItemWithItsCodes) {
    const SignalCase& c = GetParam();
    // Set before the selection because the kind decides width and conversion: signal 6 takes 8
    // bytes in ordinary sampling (1) and 4 in M-sequence sampling (2).
    kvtif::state().sampling_kind = c.sampling_kind;
    const int axis = c.system == 0 ? kY : 0;
    auto& items = kvtif::sampling_items();
    if (c.item < 0) {
        EXPECT_EQ(kvtif::DriveSelectSignal(c.system, axis, c.signal), -1);
        // A refused signal must not leave a half-made selection behind.
        EXPECT_EQ(items.selected_count(), 0);
        return;
    }
    ASSERT_EQ(kvtif::DriveSelectSignal(c.system, axis, c.signal), 0);
    ASSERT_EQ(items.selected_count(), 1);
    // Groups are plain serial numbers: X, Y and Z are 0 to 2, the PLC axis follows as 3 and the
    // spindle as 4.
    const int group = c.system == 0 ? 1 : c.system == kPlcSystem ? 3 : 4;
    EXPECT_EQ(items.selected(0).group, group);
    EXPECT_EQ(items.selected(0).signal, c.item);
    EXPECT_EQ(items.selected(0).width, c.width);
    EXPECT_EQ(items.selected(0).conversion, c.conversion);
    ASSERT_EQ(items.channel_count(), 1);
    EXPECT_EQ(items.channel(0).combination, kvtif::kChannelSingle);
    EXPECT_EQ(items.channel(0).a, 0);
}

// Signals 18 and 19 are delivered as items 5 and 1 with conversions of their own. In ordinary
// sampling, signal 8 changes from conversion 7 to 12 on the spindle system, where the unit scale
// replaces the axis scale.
INSTANTIATE_TEST_SUITE_P(
    MapD, Kind2Signals,
    ::testing::Values(SignalCase{1, 1, 0, 1, 4, 2}, SignalCase{6, 1, 0, 6, 8, 4}, SignalCase{6, 2, 0, 6, 4, 3},
                      SignalCase{5, 2, 0, 5, 4, 3}, SignalCase{8, 1, 0, 8, 16, 7}, SignalCase{8, 1, 2, 8, 16, 12},
                      SignalCase{8, 2, 2, 8, 4, 6}, SignalCase{9, 2, 2, 9, 16, 12}, SignalCase{10, 2, 0, 10, 8, 7},
                      SignalCase{10, 1, 1, 10, 8, 7}, SignalCase{14, 1, 0, 14, 8, 6}, SignalCase{18, 1, 0, 5, 8, 8},
                      SignalCase{19, 2, 0, 1, 4, 0}, SignalCase{4, 1, 0, -1, 0, 0}, SignalCase{11, 1, 0, -1, 0, 0},
                      SignalCase{17, 1, 0, -1, 0, 0}, SignalCase{20, 1, 0, -1, 0, 0}, SignalCase{0, 1, 0, -1, 0, 0}));

struct ChannelCase {
    int gain;
    std::vector<int> signals;   // items selected for the axis
    int keep;
    std::vector<std::vector<int>> registers;   // per channel: s, h, mask, m, 0, 0
};

class Kind2Channels : public Drives, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(Kind2Channels, WriteSourceShiftAndSignOfEachChannel) {
    const ChannelCase& c = GetParam();
    // Set directly in the stored settings, so no gain registers are written and the channel set-up
    // alone has to derive shift and sign from it.
    kvtif::msig_settings(0, kY).gain = c.gain;
    for (int signal : c.signals) ASSERT_GE(kvtif::sampling_items().select(1, signal, kvtif::kWidth2, 0), 0);
    ASSERT_EQ(kvtif::DriveMsequenceChannels(0, kY, c.keep), 0);
    for (std::size_t k = 0; k < c.registers.size(); ++k) {
        for (int n = 0; n < 6; ++n) {
            // Channels are 8 registers apart: the sign of channel 1 is at 0x2010 + 8 + 3 = 0x201B.
            // The mask makes an expected -1 comparable with the 0xFFFF that the register holds.
            EXPECT_EQ(drive_register(1, kY + 1, 0x2010 + 8 * static_cast<int>(k) + n),
                      c.registers[k][static_cast<std::size_t>(n)] & 0xFFFF)
                << "channel " << k << " register " << n;
        }
        // With keep set, the first two selected items are passed over and the triples start at
        // index 2. Items 9, 10, 2 and 3 thus give channels for 2 and 3 alone.
        const kvtif::ScalingTriple& t = kvtif::sampling_items().scaling(static_cast<int>(k) + (c.keep ? 2 : 0));
        EXPECT_EQ(t.a, c.registers[k][1]);
        EXPECT_EQ(t.d, std::abs(c.registers[k][3]));
        EXPECT_EQ(t.b, 0);
    }
}

// For items 5 to 7 the shift steps with the size of the gain: 0 up to 16383, 3 from 16384 to
// 131071 and 7 at 131072. A negative gain turns the sign to -1 and leaves the shift to the
// magnitude.
INSTANTIATE_TEST_SUITE_P(
    GainAndSignals, Kind2Channels,
    ::testing::Values(ChannelCase{-20000, {5}, 0, {{101, 3, 0xFFFF, -1, 0, 0}}},
                      ChannelCase{16383, {6, 1}, 0, {{100, 0, 0xFFFF, 1, 0, 0}, {2, 0, 0xFFFF, 1, 0, 0}}},
                      ChannelCase{16384, {6}, 0, {{100, 3, 0xFFFF, 1, 0, 0}}},
                      ChannelCase{-131071, {5}, 0, {{101, 3, 0xFFFF, -1, 0, 0}}},
                      ChannelCase{131072, {6, 7}, 0, {{100, 7, 0xFFFF, 1, 0, 0}, {102, 7, 0xFFFF, 1, 0, 0}}},
                      ChannelCase{-5, {8, 4}, 0, {{201, 0, 0xFFFF, -1, 0, 0}, {201, 0, 0xFFFF, -1, 0, 0}}},
                      ChannelCase{100, {9, 10, 2, 3}, 1, {{0, 0, 0xFFFF, 1, 0, 0}, {1, 0, 0xFFFF, 1, 0, 0}}}));

TEST_F(Drives, Kind2LimitedSettingsAreCheckedAgainstTheDrivesLimits) {
    // Registers 0x100E and 0x100F hold the lowest and highest stage count, 0x100C and 0x100D those
    // of the generation exponent. Both ends are allowed values, as the calls with 20 and 1 show.
    set_drive_register(1, kY + 1, 0x100E, 2);
    set_drive_register(1, kY + 1, 0x100F, 20);
    set_drive_register(1, kY + 1, 0x100C, 1);
    set_drive_register(1, kY + 1, 0x100D, 9);
    EXPECT_EQ(kvtif::DriveRegisterStages(0, kY, 20), 0);
    EXPECT_EQ(drive_register(1, kY + 1, 0x2002), 20);
    EXPECT_EQ(kvtif::DriveRegisterStages(0, kY, 21), -1);
    EXPECT_EQ(kvtif::DriveRegisterStages(0, kY, 1), -1);
    EXPECT_EQ(drive_register(1, kY + 1, 0x2002), 20) << "nothing written out of range";
    EXPECT_EQ(kvtif::DriveGenerationExponent(0, kY, 1), 0);
    EXPECT_EQ(drive_register(1, kY + 1, 0x2004), 1);
    EXPECT_EQ(kvtif::DriveGenerationExponent(0, kY, 10), -1);
    EXPECT_EQ(kvtif::DriveRegisterStartState(0, kY, 0x12345), 0);
    // The start state has no limits to fail against: 0x12345 is cut to its lower 16 bits.
    EXPECT_EQ(drive_register(1, kY + 1, 0x2003), 0x2345);
    EXPECT_EQ(kvtif::DriveInjectionPoint(0, kY, 1), 0);
    // The register holds the injection point + 1.
    EXPECT_EQ(drive_register(1, kY + 1, 0x2005), 2);
    EXPECT_EQ(kvtif::DriveExcitationGain(0, kY, 0x34567), 0);
    // A gain wider than 16 bits is split over two registers: 0x34567 puts 0x4567 in 0x2000 and 3
    // in 0x2001.
    EXPECT_EQ(drive_register(1, kY + 1, 0x2000), 0x4567);
    EXPECT_EQ(drive_register(1, kY + 1, 0x2001), 3);

    struct Limits {
        const char* name;
        int result, first, second;
    };
    // Names are compared exactly: lower case or a trailing blank gives result 1 and leaves both
    // outputs alone.
    for (const Limits l : {Limits{"GEN_TIME_EXPONENT", 0, 1, 9}, Limits{"REG_NUM", 0, 2, 20},
                           Limits{"SMP_TIME_EXPONENT", 0, 0, 0xFFFF}, Limits{"reg_num", 1, -1, -1},
                           Limits{"REG_NUM ", 1, -1, -1}}) {
        int first = -1, second = -1;
        EXPECT_EQ(kvtif::DriveSettingLimits(0, kY, l.name, &first, &second), l.result) << l.name;
        EXPECT_EQ(first, l.first) << l.name;
        EXPECT_EQ(second, l.second) << l.name;
    }

    mark();
    EXPECT_EQ(kvtif::DriveSamplingExponent(0, kY, 4), 0);
    const auto w = writes();
    // A single NC-wide write, not a register exchange of three, and the exponent 4 goes out as 5.
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].major, kSampling);
    EXPECT_EQ(w[0].minor, kMinor39);
    EXPECT_EQ(w[0].system, 0);
    EXPECT_EQ(w[0].value, 5);
}

TEST_F(Drives, Kind2GainHighHalfFailureIsReported) {
    int writes81 = 0;
    // The counter goes up only for request words, because && stops at other items. The first half
    // of the gain is written normally; the second request is lost, and from then on the answer
    // below never matches, so that write runs into its time limit.
    recorder().drop = [&](const ItemCall& c) { return c.minor == kMinor81 && ++writes81 == 2; };
    recorder().answer = [&](const ItemCall& c, std::int32_t& value, int& result) {
        if (c.minor != kMinor84 || writes81 < 2) return false;
        value = 0x7777;
        result = 0;
        return true;
    };
    EXPECT_EQ(kvtif::DriveExcitationGain(0, kY, 0x30001), kvtif::kTimedOut);
}

TEST_F(Drives, Kind2FactorIsTheSignedLowHalfOfItem10) {
    struct Case {
        int raw;
        double factor;
    };
    // Part system axes are read NC-wide at their plain serial number + 1.
    for (const Case c : {Case{2048, 2048.0}, Case{0x1FFFE, -2.0}, Case{0x10000, 1.0}}) {
        recorder().answer = [&](const ItemCall& call, std::int32_t& value, int& result) {
            if (call.major != 59 || call.minor != 209) return false;
            // Checked inside the answer function, where the address of the read is at hand: system
            // 0 and axis 2, Y's serial number 1 + 1.
            EXPECT_EQ(call.system, 0);
            EXPECT_EQ(call.axis, 2);
            value = c.raw;
            result = 0;
            return true;
        };
        double factor = 0.0;
        EXPECT_EQ(kvtif::DriveConversionFactor(0, kY, 0, &factor), 0);
        EXPECT_EQ(factor, c.factor) << c.raw;
    }
    // A PLC axis that cannot answer turns the PLC-axis support off and counts as 1.0.
    recorder().answer = [](const ItemCall& call, std::int32_t&, int& result) {
        if (call.major != 60 || call.minor != 209) return false;
        result = kvtif::kNcTimeOut;
        return true;
    };
    double factor = 0.0;
    EXPECT_EQ(kvtif::DriveConversionFactor(kPlcSystem, 0, 0, &factor), 0);
    EXPECT_EQ(factor, 1.0);
    // The failed read changes shared State as a side effect; the next test's SetUp turns the
    // support on again.
    EXPECT_EQ(kvtif::state().plc_support, 0);
    // Elsewhere the failure is returned.
    recorder().answer = [](const ItemCall& call, std::int32_t&, int& result) {
        if (call.major != 59 || call.minor != 209) return false;
        result = kvtif::kNcTimeOut;
        return true;
    };
    EXPECT_EQ(kvtif::DriveConversionFactor(0, kY, 0, &factor), kvtif::kNcTimeOut);
}


std::uint32_t bits_of(float f) {
    std::uint32_t bits = 0;
    // Copying the bytes reads the float's pattern without breaking the aliasing rules, as a
    // pointer cast would.
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

TEST_F(Drives, Kind2DriveInformationComesFromItsRegisters) {
    // F, the drive factor, is what the conversion records read at set-up.
    ASSERT_EQ(SmpConvertReadPara(1), 0);
    const double f = kvtif::sampling_conversion(1).factor;
    ASSERT_EQ(f, 2048.0);
    const int sw = 1, aw = kY + 1;
    set_drive_register(sw, aw, 0x1000, 512);
    set_drive_register(sw, aw, 0x1001, 7);
    set_drive_register(sw, aw, 0x1002, 6);
    set_drive_register(sw, aw, 0x1003, 5);
    set_drive_register(sw, aw, 0x100B, 3);
    // The top bit is set on purpose: the maximum current has to treat the register as unsigned
    // 36864, not as a negative number.
    set_drive_register(sw, aw, 0x100A, 0x9000);
    set_drive_register(sw, aw, 0x1009, 0xFFFF);
    auto put_float = [&](int reg, float v) {
        // The lower half goes first: 12.5f is 0x41480000, so 0x1020 gets 0 and 0x1021 gets 0x4148.
        set_drive_register(sw, aw, reg, static_cast<int>(bits_of(v) & 0xFFFF));
        set_drive_register(sw, aw, reg + 1, static_cast<int>(bits_of(v) >> 16));
    };
    put_float(0x1020, 12.5f);
    put_float(0x1022, 25000.0f);
    put_float(0x1024, 0.5f);
    put_float(0x1026, 0.004f);
    put_float(0x1028, 1.25f);
    put_float(0x102A, 1.5f);
    set_drive_register(sw, aw, 0x1006, 0x5678);
    set_drive_register(sw, aw, 0x1007, 0x1234);
    // Each of these registers holds its own lowest byte, so an answer shows at once which register
    // it was read from.
    for (int reg = 0x1030; reg <= 0x1035; ++reg) set_drive_register(sw, aw, reg, reg - 0x1000);

    struct Double {
        int code;
        double value;
    };
    // 2048 / 65536 x 36864 = 1152.
    const double max_current = f / 65536.0 * 0x9000;
    // Not every code hands out the register value as it stands: code 10 gives 2.5 where the drive
    // holds 25000, and code 1 gives 0.5 for a base register of 512.
    for (const Double c : {Double{1, 0.5}, Double{8, 12.5}, Double{9, 1.25}, Double{10, 2.5},
                           Double{12, 0.5}, Double{13, static_cast<double>(0.004f)}, Double{14, 1.5},
                           Double{20, f}, Double{21, max_current}}) {
        double d = -1.0;
        EXPECT_EQ(kvtif::DriveInformation(0, kY, c.code, &d), 0) << c.code;
        EXPECT_DOUBLE_EQ(d, c.value) << c.code;
    }
    struct Integer {
        int code, value;
    };
    for (const Integer c : {Integer{2, 5}, Integer{3, 6}, Integer{4, 7}, Integer{5, 3}, Integer{7, 3},
                            Integer{15, 0x30}, Integer{16, 0x32}, Integer{19, 0x35}, Integer{23, 0xFFFF}}) {
        int i = -1;
        EXPECT_EQ(kvtif::DriveInformation(0, kY, c.code, &i), 0) << c.code;
        EXPECT_EQ(i, c.value) << c.code;
    }
    std::uint32_t pattern = 0;
    EXPECT_EQ(kvtif::DriveInformation(0, kY, 22, &pattern), 0);
    // Two registers joined with the higher address on top: 0x1234 from 0x1007 and 0x5678 from
    // 0x1006.
    EXPECT_EQ(pattern, 0x12345678u);
    int untouched = -1;
    mark();
    EXPECT_EQ(kvtif::DriveInformation(0, kY, 24, &untouched), 0);
    EXPECT_EQ(untouched, -1);
    EXPECT_TRUE(calls_since_mark().empty());

    // The maximum current takes the margin of the settings, a share in (0, 1].
    struct Margin {
        const char* line;
        int result;
        double value;
    };
    // A missing, zero, negative or too large margin gives -1 and leaves the output alone. 1 is
    // still accepted and gives the full 1152; 0.8 gives 921.6.
    for (const Margin m : {Margin{"", -1, 0.0}, Margin{"Margin=0\r\n", -1, 0.0}, Margin{"Margin=1.5\r\n", -1, 0.0},
                           Margin{"Margin=-0.2\r\n", -1, 0.0}, Margin{"Margin=0.8\r\n", 0, 0.8 * max_current},
                           Margin{"Margin=1\r\n", 0, max_current}}) {
        write_file(kvt_ini(), settings() + "[MaxCurrent]\r\n" + m.line);
        double d = -1.0;
        EXPECT_EQ(kvtif::DriveInformation(0, kY, 11, &d), m.result) << m.line;
        if (m.result == 0) {
            EXPECT_DOUBLE_EQ(d, m.value) << m.line;
        } else {
            EXPECT_EQ(d, -1.0) << m.line;
        }
    }

    // A drive without a base period has no base frequency.
    set_drive_register(sw, aw, 0x1000, 0);
    double d = -1.0;
    EXPECT_EQ(kvtif::DriveInformation(0, kY, 1, &d), -1);
    EXPECT_EQ(d, -1.0);
}

TEST_F(Drives, Kind2InformationReadFailureIsReturned) {
    recorder().answer = [](const ItemCall& c, std::int32_t&, int& result) {
        if (c.minor != kMinor84) return false;
        result = kvtif::kNcTimeOut;
        return true;
    };
    // With no retries the first failed read ends the query.
    write_file(kvt_ini(), settings() + "[CommonSetting]\r\nTranRetryCnt=0\r\n");
    int i = -5;
    EXPECT_EQ(kvtif::DriveInformation(0, kY, 2, &i), -1);
    EXPECT_EQ(i, -5);
}

TEST_F(Drives, Kind2MeasurementSignalsSelectOneChannelEachAndMarkTheirPositionWithTheSystemsKind) {
    struct Case {
        int system, axis, signal, position, width, conversion, system_kind;
    };
    auto& items = kvtif::sampling_items();
    // The position table is process-wide, and the check on position 5 below relies on it being
    // fresh.
    kvtif::reset_measurement_positions();
    int selected = 0;
    // Signal 10 on the spindle system gets conversion 12, and the last column is what the position
    // table must hold afterwards: 0 for the part system, 1 for the PLC group and 2 for the
    // spindles.
    for (const Case c : {Case{0, kY, 1, 0, 4, 0, 0}, Case{0, kY, 6, 1, 8, 8, 0}, Case{0, kY, 9, 2, 16, 7, 0},
                         Case{kSpindleSystem, 0, 10, 3, 8, 12, 2}, Case{0, kY, 28, 4, 4, 0, 0},
                         Case{kPlcSystem, 0, 16, 7, 16, 0, 1}}) {
        ASSERT_EQ(kvtif::DriveSelectMeasurementSignal(c.system, c.axis, c.signal, c.position), 0) << c.signal;
        ASSERT_EQ(items.selected_count(), ++selected);
        const kvtif::SamplingItem& item = items.selected(selected - 1);
        EXPECT_EQ(item.signal, c.signal);
        EXPECT_EQ(item.width, c.width) << c.signal;
        EXPECT_EQ(item.conversion, c.conversion) << c.signal;
        EXPECT_EQ(kvtif::measurement_positions().system_kind[c.position], c.system_kind) << c.position;
        // One item and one channel per call, so channel and item indexes run in step.
        EXPECT_EQ(items.channel(selected - 1).a, selected - 1);
    }
    EXPECT_EQ(items.channel_count(), selected);
    EXPECT_EQ(kvtif::measurement_positions().system_kind[5], 0) << "a position left alone";
    for (int signal : {3, 4, 7, 11, 14, 29, 0})
        EXPECT_EQ(kvtif::DriveSelectMeasurementSignal(0, kY, signal, 5), -1) << signal;
    // Positions run from 0 to 7. The check that follows makes sure that none of the refused calls
    // selected an item.
    EXPECT_EQ(kvtif::DriveSelectMeasurementSignal(0, kY, 1, 8), -1) << "beyond the position table";
    EXPECT_EQ(items.selected_count(), selected);
}

TEST_F(Drives, LinesAreUnpackedInTheFormOfTheAxissDrive) {
    // A kind 0 drive delivers each value with its bytes turned.
    const std::int64_t line[2] = {0x11223344, -1};
    unsigned char out[64] = {};
    ASSERT_EQ(kvtif::DriveUnpackSampledLine(0, kX, 2, line, out), 0);
    // In memory the value is 44 33 22 11; the last byte comes to the front and the other three
    // keep their order. Four zero bytes fill the place up to 8.
    const unsigned char first[8] = {0x11, 0x44, 0x33, 0x22, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, first, 8), 0);
    EXPECT_EQ(out[8], 0xFF);
    // Just the lower four bytes of the 64-bit -1 are taken, so the second half of its place is 0
    // rather than 0xFF.
    EXPECT_EQ(out[12], 0);
}

// A second part system: its axes' drive factors are those of their own amplifiers.
class TwoSystemDrives : public Drives {
protected:
    TwoSystemDrives() : Drives(two_systems()) {}
    // Static because it runs while the arguments of the base constructor are evaluated, when there
    // is no object yet.
    static sim::MachineSpec two_systems() {
        sim::MachineSpec spec = drive_machine();
        sim::SystemSpec second = spec.systems.at(0);
        // The copy is cut to two axes, both renamed and given register drives with the factors
        // 3000 and 3001, which differ from those of the first system.
        second.axes.resize(2);
        for (std::size_t j = 0; j < 2; ++j) {
            second.axes[j].name = std::string(1, static_cast<char>('A' + j));
            second.axes[j].drive_kind = 2;
            second.axes[j].drive_factor = 3000 + static_cast<int>(j);
        }
        spec.systems.push_back(second);
        return spec;
    }
};

TEST_F(TwoSystemDrives, FactorOfASecondPartSystemsAxisIsItsOwn) {
    for (int axis : {0, 1}) {
        double factor = 0.0;
        ASSERT_EQ(kvtif::DriveConversionFactor(1, axis, 0, &factor), 0);
        // A read by the axis's index within its own system would return the first system's 1500 or
        // 2048 instead.
        EXPECT_EQ(factor, 3000.0 + axis);
    }
}

// --- measurement sampling units ------------------------------------------------

TEST_F(Drives, MeasurementUnitsSelectTheirSpindleSignals) {
    ASSERT_EQ(kvtif::ResetMeasurementUnits(1), 0);
    auto& items = kvtif::sampling_items();
    EXPECT_EQ(kvtif::UnitSelectSignal(0, 16), 0);
    // The spindle signals 15 and 16 are the ones a unit accepts here; signal 1, a drive signal of
    // an axis, is refused.
    EXPECT_EQ(kvtif::UnitSelectSignal(0, 15), 0);
    EXPECT_EQ(kvtif::UnitSelectSignal(0, 1), -1);
    EXPECT_EQ(kvtif::UnitSelectSignal(1, 15), -1) << "only the first unit has a spindle";
    ASSERT_EQ(items.selected_count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(items.selected(i).group, 32);
        EXPECT_EQ(items.selected(i).signal, 16 - i);
        EXPECT_EQ(items.selected(i).width, 16);
        // Conversion 9 takes the unit scale of group - 32, so group 32 leads to unit 0.
        EXPECT_EQ(items.selected(i).conversion, 9);
        EXPECT_EQ(items.channel(i).combination, kvtif::kChannelSingle);
        EXPECT_EQ(items.channel(i).a, i);
    }
    ASSERT_EQ(items.channel_count(), 2);
    // Ending is accepted for units without a spindle as well, so a closing loop can run over the
    // seven units; 7 is the first index outside.
    for (int unit = 0; unit < 7; ++unit) EXPECT_EQ(kvtif::UnitEndSampling(unit), 0) << unit;
    EXPECT_EQ(kvtif::UnitEndSampling(7), -1);

    EXPECT_EQ(kvtif::ResetMeasurementUnits(8), -1);
    // With no units in use, the selection that worked before on unit 0 is refused.
    ASSERT_EQ(kvtif::ResetMeasurementUnits(0), 0);
    EXPECT_EQ(kvtif::UnitSelectSignal(0, 15), -1);
}

// --- set-up and closing on the library as plug-ins load it ------------------------

class DrivesOnLibrary : public KvtifOnSimulatedNc {
protected:
    DrivesOnLibrary() : KvtifOnSimulatedNc(library_machine()) {}
    // X drives by items, the other axes by registers (an axis without
    // operations has no conversion factor, so the set-up would stop there).
    static sim::MachineSpec library_machine() {
        sim::MachineSpec spec = drive_machine();
        spec.systems.at(0).axes.at(kZ).drive_kind = 2;
        return spec;
    }
    void SetUp() override {
        KvtifOnSimulatedNc::SetUp();
        reach_this_nc();
    }
};

TEST_F(DrivesOnLibrary, QuitEndsTheExcitationOfItemDrivenAxesBeforeEachSystem) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    EXPECT_EQ(lib->call("KvtNcIfQuit"), 0);
    const std::string log = trace();
    const auto quit = log.find("KvtNcQuit()");
    ASSERT_NE(quit, std::string::npos);
    // The log before this point has to be cut off: the set-up reads X's drive factor and ends that
    // request with the same item and value.
    const std::string closing = log.substr(quit);
    const auto end_x = closing.find("系統:1, 軸:1, 大区分:200, 小区分:3, 値:0(");
    const auto item35 = closing.find("系統:1, 軸:0, 大区分:74, 小区分:73, 値:0(");
    ASSERT_NE(end_x, std::string::npos);
    ASSERT_NE(item35, std::string::npos);
    // The excitation request of X is lowered before the NC-wide item of the sampling class is
    // written.
    EXPECT_LT(end_x, item35);
    int ends = 0;
    // The search goes on one byte after each hit, and the value is left out of the pattern, so a
    // write of another value to this item would be counted too.
    for (auto at = closing.find("大区分:200, 小区分:3,"); at != std::string::npos;
         at = closing.find("大区分:200, 小区分:3,", at + 1)) {
        ++ends;
    }
    EXPECT_EQ(ends, 1) << "only axis X drives by items";
}

TEST_F(DrivesOnLibrary, UnreadableDriveKindFailsTheSetUpStep) {
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kDriveKind, kvtif::kNcTimeOut, 1});
    load();
    // The caller gets a code for the failed set-up step, not the NC's own time-out code.
    EXPECT_EQ(lib->call("KvtNcIfInit"), 0x100005);
    EXPECT_NE(trace().find("ERROR_CHECK( 0x00100005 )"), std::string::npos);
}

// Controller type 1: the register read asks the drive once and reads the
// answer again at every attempt.
class TcpDrives : public OnTcpController<> {
protected:
    TcpDrives() : OnTcpController(as_tcp_controller(machine())) {}
};

TEST_F(TcpDrives, RegisterReadAsksOnceAndRetriesTheAnswer) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    write_file(kvt_ini(), settings() + "[CommonSetting]\r\nTranRetryCnt=2\r\n");
    int first = -1, second = -1;
    auto limits = lib->fn<int (*)(int, int, const char*, int*, int*)>("MsigGetParameterLimit");
    // A first query without a fault shows that the link and both limit registers work, so the
    // failure below comes from the injected fault alone.
    ASSERT_EQ(limits(0, 0, "REG_NUM", &first, &second), 0);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 20);

    // The drive leaves the request unanswered: the answer is read again at
    // each attempt, and the request is not repeated.
    const std::size_t start = trace().size();
    nc.inject(sim::Fault{sim::Fault::Kind::no_acknowledge, -1, 0, 1});
    EXPECT_EQ(limits(0, 0, "REG_NUM", &first, &second), -1);
    const std::string log = trace().substr(start);
    auto count = [&](const std::string& text) {
        int n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    // 513 is 0x201, the register read request. It appears once, in contrast to type 0, where each
    // attempt asks again.
    EXPECT_EQ(count("小区分:22200, 値:513("), 1) << log;
    EXPECT_EQ(count("小区分:22212,"), 3) << "the first attempt and two retries";
    // 4110 is 0x100E, the lower limit of REG_NUM. Its three comparisons fail.
    EXPECT_EQ(count("ParamNam1=4110"), 3);
}

}  // namespace
