// outside/ctrllink32/ctrllink32.h
#pragma once
#include <stdint.h>

#include "platform/export.h"

// The NC communication library the NC interface library reaches controller
// type 0 through. Here it is a client of the simulated NC (ncsim) on a local
// socket. Every function returns 0 or a non-zero code; 0x82020014 and
// 0x8202000a are time-outs (0x8202000a also when ncsim cannot be reached).
// The address word holds the machine (1) in bits 24-31 and the part system in
// bits 8-15; an axis travels as the bit 1 << (axis - 1), 0 for none.

#ifdef CTRLLINK32_BUILD
#define CTRLLINK32_API AXIOTUNE_EXPORT
#else
#define CTRLLINK32_API AXIOTUNE_IMPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A text or data buffer: its length (the capacity when reading) and the bytes.
typedef struct KezBuffer {
    int32_t length;
    char* data;
} KezBuffer;

// Data types of an item value: 1, 2, 3 integers of 1, 2, 4 bytes; 5 a double
// buffer answered with a 32-bit integer in its first 4 bytes; 16 (17, 18) text
// passed as a KezBuffer.
CTRLLINK32_API int kezSetCommParam(int zero, uint32_t address, int code, void* pointer);
// The modal-data service's link release (code 0xFFF with a link record, code 5
// to close) and the cancel of a machine's modal-data registrations.
CTRLLINK32_API int kezIoctl(int zero, uint32_t address, int code, void* pointer);
CTRLLINK32_API int kezCancelModal(int zero, uint32_t address, int which);
CTRLLINK32_API int kezGetData(int zero, uint32_t address, int major, int minor, int axis_bit, void* value, int type);
CTRLLINK32_API int kezSetData(int zero, uint32_t address, int major, int minor, int axis_bit, void* value, int type);
CTRLLINK32_API int kezOpenDirectory(int zero, uint32_t address, const char* folder, int* handle);
CTRLLINK32_API int kezReadDirectory(int zero, uint32_t address, int handle, KezBuffer* entry);
CTRLLINK32_API int kezCloseDirectory(int zero, uint32_t address, int handle);
CTRLLINK32_API int kezOpenFile(int zero, uint32_t address, const char* path, int reserved1, int reserved2, int* handle);
CTRLLINK32_API int kezReadFile(int zero, uint32_t address, int handle, KezBuffer* buffer, int code, int* count);
CTRLLINK32_API int kezRemoveFile(int zero, uint32_t address, const char* path);
CTRLLINK32_API int kezCreateFile(int zero, uint32_t address, const char* path, int mode, int* handle);
CTRLLINK32_API int kezWriteFile(int zero, uint32_t address, int handle, KezBuffer* buffer, int* count);
CTRLLINK32_API int kezCloseFile(int zero, uint32_t address, int handle);
CTRLLINK32_API int kezDeleteFile(int zero, const char* path);
CTRLLINK32_API int kezSelectExecPrg(int zero, uint32_t address, KezBuffer* program, int size, int reserved1, int reserved2);

#ifdef __cplusplus
}
#endif
