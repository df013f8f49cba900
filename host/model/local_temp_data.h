// host/model/local_temp_data.h
#pragma once
#include <vector>

#include "graph/plot.h"
#include "host/model/export.h"
#include "platform/object.h"
#include "platform/string.h"
#include "platform/types.h"

class CGraphInfo;

// The temporary wave store: the raw points of sampled wave n in
// "Temp/tmpwave<n>.dat" of the per-user data folder, as serialised point
// arrays, so that every plot slot can be converted again from them. One
// object exists for the whole run; it removes its folder when it ends.
class AXIOTUNE_API CQVLocalTempData : public CObject {
public:
    CQVLocalTempData() = default;
    CQVLocalTempData(const CQVLocalTempData&) = delete;
    CQVLocalTempData& operator=(const CQVLocalTempData&) = delete;
    ~CQVLocalTempData() override;

    static CQVLocalTempData& GetInstance();

    // The folder, built on first use; empty when there is no per-user folder.
    CString GetTempDir();
    bool DeleteTempDir();
    CString GetTempFileName(LONG waveNo);
    // Writes plot b of the region as wave b; false at the first file that
    // cannot be written.
    bool WriteTempFiles(CGraphInfo& region);
    // Loads wave n into plot (emptied first); false when the file is
    // missing, short, or claims more points than it holds.
    bool ReadTempFile(LONG waveNo, CPlot& plot);

    // While on, the waves WriteTempFiles writes are also kept, and reading
    // one of them shares the kept points instead of loading the file: the
    // slots converted right after the waves were stored then hold no second
    // copy of them. Off forgets them, so that the waves live in the files only.
    void KeepWrittenWaves(bool keep);

private:
    CString m_strTempDir;
    bool m_bKeepWritten = false;
    std::vector<CDPointArray> m_Written;
};
