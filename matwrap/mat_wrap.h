// matwrap/mat_wrap.h
#pragma once
#include "commfunc/dpoint.h"
#include "matwrap/export.h"
#include "matwrap/matrix.h"
#include "platform/containers.h"
#include "platform/dynamic_library.h"

namespace matwrap::detail {
struct Access;
}

// Signal processing on matrices. The object binds the servo library and
// DriveMath from the program folder when it is created; once bound, the
// libraries stay loaded for the rest of the process, for the next object. Every operation returns 0 or a
// status; on a status other than 0 its results are left empty (0 x 0).
class MATWRAP_API CMatWrap {
public:
    // Statuses of the object itself; any other value comes from a library.
    static constexpr int kStatusBadInput = 100;  // empty input, or no room for the result
    static constexpr int kStatusShort = 1;       // a record too short for one segment
    static constexpr int kStatusUnbound = -1;    // the libraries are not loaded

    CMatWrap();
    CMatWrap(const CMatWrap& other);
    CMatWrap& operator=(const CMatWrap& other);
    virtual ~CMatWrap();

    // Forwarders to the servo library.
    int Logspace(CMatrix* out, const double& a, const double& b, int n) const;
    int Zeros(CMatrix* out, int rows, int cols) const;
    int Arx(CMatrix* out, const CMatrix& a, const CMatrix& b, int na, int nb) const;
    int Roots(CMatrix* out, const CMatrix& p) const;
    int Eig(CMatrix* out, const CMatrix& a) const;
    int Dbode(CMatrix* out, const CMatrix& num, const CMatrix& den, const double& wmin,
              const double& wmax, int n, const double& t) const;
    int Bode(CMatrix* out, const CMatrix& num, const CMatrix& den, const double& wmin,
             const double& wmax, int n) const;
    int Inv(CMatrix* out, const CMatrix& a) const;
    int Transpose(CMatrix* out, const CMatrix& a) const;
    int Copy(CMatrix* out, const CMatrix& a) const;
    int Msign(CMatrix* out, const CMatrix& a) const;
    int Add(CMatrix* out, const CMatrix& a, const CMatrix& b) const;
    int Sub(CMatrix* out, const CMatrix& a, const CMatrix& b) const;
    int Mult(CMatrix* out, const CMatrix& a, const CMatrix& b) const;
    int Correl(CMatrix* out, const CMatrix& a, const CMatrix& b) const;
    int Jcff(CMatrix* out, const CMatrix& a, const CMatrix& b) const;
    int Mulr(CMatrix* out, const CMatrix& a, const CMatrix& b) const;
    int Ztos(CMatrix* out, const CMatrix& a, const double& t) const;
    int Zfz(CMatrix* out, const CMatrix& a, const double& d, int k) const;
    int Pzcl(CMatrix* out, CMatrix* out2, const CMatrix& a, const CMatrix& b, const double& d) const;
    int Fft_old(CMatrix* out, const CMatrix& x, const double& t) const;
    int Ifft(CMatrix* out, const CMatrix& x) const;
    int ApndRow(CMatrix* out, const CMatrix& a, const CMatrix& b, long i, long j) const;
    int ApndColumn(CMatrix* out, const CMatrix& a, const CMatrix& b, long i, long j) const;
    int GetRow(CMatrix* out, const CMatrix& a, long i, long j) const;
    int GetColumn(CMatrix* out, const CMatrix& a, long i, long j) const;
    int Mdiff(CMatrix* out, const CMatrix& a, long k) const;
    // DriveMath's windowed FFT: 2 x N, magnitudes and angular frequencies.
    int FftWinOffset(CMatrix* out, const CMatrix& x, const double& offset, int mode,
                     const double& dt) const;

    // 2 x rows(x): the mean and the root mean square of every row.
    int Average(CMatrix* out, const CMatrix& x) const;

    // Spectra and filters.
    static void ParzenWindow(CMatrix* out, const CMatrix& in);
    int DigitalFilter(CMatrix* out, CMatrix* b, CMatrix* a, const CMatrix& x) const;
    int Fft(CMatrix* out, const CMatrix& x, const double& t) const;
    int CalcSpectorDensity(CMatrix* const out, const CMatrix& x, const double& t) const;
    int CalcCrossSpectorDensity(CMatrix* const out, const CMatrix& x, const CMatrix& y,
                                const double& t) const;
    int CalcCoherence(CMatrix* const out, const CMatrix& x, const CMatrix& y, const double& t) const;

    // Frequency responses (rows: frequency [Hz], gain [dB], phase [deg]) and
    // their features.
    int CalculateFrequencyResponse(CMatrix* const out, const CMatrix& record, const double& fmin,
                                   const double& fmax, const double& t, int na, int nb) const;
    int GetCrossPointValue(CMatrix* out, const CMatrix& curve, int searchRow, int valueRow,
                           const double& level) const;
    static void GetGainMargine(const CMatrix& response, CArray<double, double>* margins);
    static void GetPhaseMargine(const CMatrix& response, CArray<double, double>* margins,
                                CArray<double, double>* frequencies);
    static void GetVidPeak(const CMatrix& response, CArray<double, double>* frequencies,
                           CArray<double, double>* gains, CArray<double, double>* heights);
    int GetFreqRspsInfo(const CMatrix& response, CMatrix* peaks, CMatrix* gainMargins,
                        CMatrix* phaseMargins, CMatrix* crossovers) const;

protected:
    int Init();
    void End();
    HMODULE LoadServoDll() const;
    HMODULE LoadDriveMathDll() const;
    FARPROC GetProcAddressInServoDll(const char* name) const;
    FARPROC GetProcAddressInDriveMathDll(const char* name) const;
    static int DataCheck(const CMatrix& m);
    int DataCheck(const CMatrix& a, const CMatrix& b) const;
    static void DownDimension(double* out, const CMatrix& m);
    static void SetDPoint(tagDPOINT* point, const double& x, const double& y);

private:
    friend struct matwrap::detail::Access;

    HMODULE m_hServo;
    HMODULE m_hDriveMath;
};
