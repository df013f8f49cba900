// host/model/local_temp_data.cpp
#include "host/model/local_temp_data.h"

#include <filesystem>
#include <system_error>

#include "graph/graph_info.h"
#include "graph/plot.h"
#include "commfunc/file_ctrl.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

// Keeps the raw points of a region's plots as one serialised file per wave and loads them back
// into a plot. The folder path is built on demand and shared by the other methods, so writing,
// reading and deleting agree on the place. With keeping on, the written point arrays also stay in
// memory, and reading takes them from there while the wave's file exists.
constexpr int kArchiveBuffer = 4096;

}  // namespace

CQVLocalTempData::~CQVLocalTempData() {
    // Tests the member rather than GetTempDir(), which would build the path: a run that never
    // asked for the folder deletes nothing.
    if (!m_strTempDir.IsEmpty()) {
        DeleteTempDir();
    }
}

CQVLocalTempData& CQVLocalTempData::GetInstance() {
    static CQVLocalTempData store;
    return store;
}

CString CQVLocalTempData::GetTempDir() {
    // A failed lookup leaves the member empty, so the next call tries again.
    if (m_strTempDir.IsEmpty()) {
        const CString local = CommFunc::CFileCtrl::GetLocalDirPath();
        if (!local.IsEmpty()) {
            m_strTempDir.Format("%sTemp/", local.GetString());
        }
    }
    return m_strTempDir;
}

bool CQVLocalTempData::DeleteTempDir() {
    const CString dir = GetTempDir();
    if (dir.IsEmpty()) {
        return false;
    }
    return CommFunc::CFileCtrl::DeleteDirectory(dir) != FALSE;
}

CString CQVLocalTempData::GetTempFileName(LONG waveNo) {
    CString name;
    name.Format("%stmpwave%d.dat", GetTempDir().GetString(), static_cast<int>(waveNo));
    return name;
}

bool CQVLocalTempData::WriteTempFiles(CGraphInfo& region) {
    const CString dir = GetTempDir();
    if (dir.IsEmpty()) {
        return false;
    }
    std::error_code error;
    if (!platform::fs::make_directories(platform::fs::from_system_path(dir.view()), error)) {
        return false;
    }
    CGraphData& data = region.m_GraphData;
    for (int b = 0; b < data.GetPlotCount(); ++b) {
        try {
            CFile file;
            if (!file.Open(GetTempFileName(b), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) {
                return false;
            }
            CArchive ar(&file, CArchive::store, kArchiveBuffer);
            data.SerializeDPointAry(b, ar);
            // Closing the archive writes out what it still buffers, so it has to come before the
            // file is closed.
            ar.Close();
            file.Close();
        } catch (const CException&) {
            return false;
        }
        if (m_bKeepWritten) {
            // At b = 0 this drops the waves kept from an earlier write, then it grows by one per
            // plot.
            m_Written.resize(static_cast<std::size_t>(b) + 1);
            m_Written[static_cast<std::size_t>(b)] = data.GetAt(b).m_DPointAry;
        }
    }
    return true;
}

void CQVLocalTempData::KeepWrittenWaves(bool keep) {
    m_bKeepWritten = keep;
    // Switching on clears too, so keeping starts without old waves.
    m_Written.clear();
}

bool CQVLocalTempData::ReadTempFile(LONG waveNo, CPlot& plot) {
    // Emptied before the first check, so a failed read leaves no points of another wave behind.
    plot.ClearDPointArray();
    if (GetTempDir().IsEmpty()) {
        return false;
    }
    const CString name = GetTempFileName(waveNo);
    std::error_code error;
    // Checked for kept waves as well: once the folder is deleted, a kept wave can no longer be
    // read either.
    if (!std::filesystem::is_regular_file(platform::fs::from_system_path(name.view()), error)) {
        return false;
    }
    if (waveNo >= 0 && static_cast<std::size_t>(waveNo) < m_Written.size()) {
        plot.m_DPointAry = m_Written[static_cast<std::size_t>(waveNo)];
        return true;
    }
    try {
        CFile file;
        if (!file.Open(name, CFile::modeRead | CFile::shareDenyWrite)) {
            return false;
        }
        CArchive ar(&file, CArchive::load, kArchiveBuffer);
        plot.SerializeDPointAry(ar);
        ar.Close();
        file.Close();
    } catch (const CException&) {
        // The load may have stored some points before it threw.
        plot.ClearDPointArray();
        return false;
    }
    return true;
}
