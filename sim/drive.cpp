// sim/drive.cpp
// The amplifiers: the registers a drive answers from its plant's data, the
// register handshake over the drive items, the conversion data the sampling
// encodes with, and the M-sequence excitation.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "ncwire/codes.h"
#include "sim/nc_impl.h"

namespace sim {

// The amplifier: its plant, and the registers it answers from the same data.
void Nc::Impl::init_drive(Axis& a) {
    const PlantSpec& p = a.spec.plant;
    a.model = ServoAxis(p, kTickSeconds);
    a.model.set_parameters(a.servo, static_cast<double>(param_number(a.params, "fwd_g")));
    a.model.set_position(0);
    a.dirty = false;
    auto put_float = [&](int reg, double v) {
        const float f = static_cast<float>(v);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        a.drive_registers[reg] = bits & 0xFFFF;
        a.drive_registers[reg + 1] = bits >> 16;
    };
    const int factor = this->factor(a);
    a.drive_registers[0x1000] = std::lround(256.0 / (kTickSeconds * 1000.0));  // BASE_T = 256 / r ms
    a.drive_registers[0x1001] = a.drive_registers[0x1002] = a.drive_registers[0x1003] = 0;
    a.drive_registers[0x1009] = 1;  // speed feedback gain
    a.drive_registers[0x100A] = std::lround(p.max_current * 65536.0 / factor);
    a.drive_registers[0x100B] = 0;
    put_float(0x1020, p.rated_current);
    put_float(0x1022, (p.motor_inertia) * 10000.0);
    put_float(0x1024, 0.5);    // winding resistance, ohm
    put_float(0x1026, 0.004);  // winding inductance, H
    put_float(0x1028, p.torque_constant);
    put_float(0x102A, p.torque_constant);  // back EMF V s/rad equals Nm/A
    const auto pulses = static_cast<std::uint32_t>(std::lround(a.model.speed_pulses()));
    a.drive_registers[0x1006] = pulses & 0xFFFF;  // V_D_M_RES
    a.drive_registers[0x1007] = pulses >> 16;
    // Limits of the M-sequence settings: generation exponent, register stages.
    a.drive_registers[0x100C] = 0;
    a.drive_registers[0x100D] = 10;
    a.drive_registers[0x100E] = 2;
    a.drive_registers[0x100F] = 20;
    a.drive_registers[0x1030] = 0x0100;  // the drive's tuning-interface version
    for (int r = 0x1031; r <= 0x1035; ++r) a.drive_registers[r] = 0;
    // The generator's settings until written: 11 stages from state 1, one
    // bit per period, added to the speed command.
    a.drive_registers[0x2000] = a.drive_registers[0x2001] = 0;
    a.drive_registers[0x2002] = 11;
    a.drive_registers[0x2003] = 1;
    a.drive_registers[0x2004] = 0;
    a.drive_registers[0x2005] = 2;
}


// The conversion data KVTIF reads for an axis, from the same parameters and
// drive registers that answer its queries.
sampled_file::Conversion Nc::Impl::conversion(const Axis& a) const {
    auto servo = [&](int n, int def) -> double {
        auto it = a.servo.find(n);
        return it == a.servo.end() ? def : it->second;
    };
    auto reg = [&](int r) -> double {
        auto it = a.drive_registers.find(r);
        return it == a.drive_registers.end() ? 0.0 : static_cast<double>(it->second);
    };
    sampled_file::Conversion c;
    c.factor = factor(a);
    c.pit = std::max(1.0, servo(sv::PIT, kDefaultPitch));
    c.pc1 = std::max(1.0, servo(sv::PC1, 1));
    c.pc2 = std::max(1.0, servo(sv::PC2, 1));
    c.rng1 = servo(sv::RNG1, 100);
    c.rng1ex = static_cast<std::int16_t>(static_cast<std::uint16_t>(servo(sv::RNG1ex, 0)));
    c.vdm = reg(0x1006) + reg(0x1007) * 65536.0;
    if (a.spec.drive_kind == 0) {
        c.vfb = 1;
        c.tv = 0.8888888888888888 / 1000.0;  // the base period a kind-0 drive reports
    } else {
        c.vfb = reg(0x1009);
        const double base_ms = reg(0x1000) > 0 ? 256.0 / reg(0x1000) : 0.0;
        c.tv = std::ldexp(1.0, static_cast<int>(reg(0x1002))) * base_ms / 1000.0;
    }
    std::string unit = a.group == 2 ? a.spec.sp_unit : "B";
    if (a.group != 2) {
        auto it = a.params.find("unit");
        unit = it == a.params.end() ? default_param("unit").value : it->second.value;
    }
    c.scale = sampled_file::unit_scale(unit.empty() ? 'B' : unit[0]);
    return c;
}

// The M-sequence excitation of every drive whose excitation flag is set,
// while an M-sequence recording runs.
void Nc::Impl::excite() {
    const bool running = sampler.msequence_running();
    const auto flag_of = [](const Axis& a, int item) {
        const auto it = a.drive.find(item);
        return it != a.drive.end() ? it->second.number : 0;
    };
    // The excitation start names the tandem partner in the recording's
    // channels: it is excited with its own settings together with the axis.
    const Axis* started = running ? sampled_axis(sampler.msequence_axis()) : nullptr;
    const bool pairStarted = started != nullptr && flag_of(*started, nc_item::kExcitationFlag) == 1;
    for (std::size_t serial = 0; serial < axes.size(); ++serial) {
        Axis& a = axes[serial];
        auto& e = a.excitation;
        auto flag = [&](int item) { return flag_of(a, item); };
        const bool partner = pairStarted && a.group == 0 && a.spec.drive_kind != 0 &&
                             sampler.msequence_names(static_cast<int>(serial));
        const bool wanted = running && (flag(nc_item::kExcitationFlag) == 1 || partner) &&
                            (a.group != 0 || a.spec.drive_kind != 0 || flag(nc_item::kExcitationSwitch) == 1);
        if (!wanted) {
            if (e.on) a.model.set_injection(e.point, 0);
            e.on = false;
            continue;
        }
        if (!e.on) {
            auto reg = [&](int r) { return a.drive_registers.count(r) ? a.drive_registers[r] : 0LL; };
            const sampled_file::Conversion c = conversion(a);
            int stages = 11, point = 1, exponent = 0;
            std::uint32_t start = 1;
            long long gain = 0;
            if (a.group == 0 && a.spec.drive_kind == 0) {
                // Item 68 carries the kind-0 drive's injection point and gain.
                point = static_cast<int>(a.kind0_point) - 1;
                gain = a.kind0_gain - 1;
            } else {
                stages = static_cast<int>(reg(0x2002));
                start = static_cast<std::uint32_t>(reg(0x2003));
                exponent = static_cast<int>(reg(0x2004));
                point = static_cast<int>(reg(0x2005)) - 1;
                gain = static_cast<std::int32_t>(static_cast<std::uint32_t>((reg(0x2000) & 0xFFFF) | (reg(0x2001) << 16)));
            }
            e.on = true;
            e.generator = MSequence(stages, start);
            e.bit_ticks = 1LL << std::clamp(exponent, 0, 16);
            e.ticks = 0;
            e.point = point == 0 ? Injection::current : (point == 2 ? Injection::position : Injection::speed);
            switch (e.point) {
            case Injection::current: e.amplitude = static_cast<double>(gain) * c.factor / 65536.0; break;
            case Injection::speed: {
                // The library converts between gain and current with
                // current % = gain x VLOOP_PROP_GAIN x F / 65536, where
                // VLOOP_PROP_GAIN is the velocity loop's proportional gain
                // [A per rad/s]: the speed step that gives that current
                // through the loop's proportional part, in r/min.
                const double rad_per_s = static_cast<double>(gain) * c.factor / 65536.0 * a.spec.plant.rated_current / 100.0;
                e.amplitude = rad_per_s * 60.0 / (2.0 * std::numbers::pi);
                break;
            }
            case Injection::position: e.amplitude = static_cast<double>(gain) / c.scale; break;
            }
        }
        if (e.ticks++ % e.bit_ticks == 0) a.model.set_injection(e.point, e.generator.next_bit() ? e.amplitude : -e.amplitude);
    }
}


void Nc::Impl::drive_request(Axis& a) {
    // Requests to the drive travel over items 81 to 84; the drive answers at
    // once, unless an injected fault keeps it silent.
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->kind != Fault::Kind::no_acknowledge) continue;
        if (it->count > 0 && --it->count == 0) faults.erase(it);
        return;
    }
    const long long request = a.drive.count(nc_item::kDriveRequest) ? a.drive[nc_item::kDriveRequest].number : 0;
    const long long word = a.drive.count(nc_item::kDriveRegisterWord) ? a.drive[nc_item::kDriveRegisterWord].number : 0;
    const int reg = static_cast<int>((static_cast<std::uint64_t>(word) >> 16) & 0xFFFF);
    if (request == 0x281) {
        a.drive_registers[reg] = word & 0xFFFF;
        a.drive[nc_item::kDriveAnswer] = Datum::of(word & 0xFFFF);
    } else if (request == 0x201) {
        const long long value = a.drive_registers.count(reg) ? a.drive_registers[reg] : 0;
        a.drive[nc_item::kDriveAnswer] = Datum::of(static_cast<long long>((static_cast<std::uint32_t>(reg) << 16) | (value & 0xFFFF)));
    }
}

}  // namespace sim
