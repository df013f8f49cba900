/* zpklink/zpklink.h
 * The C interface of libZpkLink.so, the TCP client through which the NC
 * interface library reaches controllers connected over TCP. Every export is a
 * plain C function; callers in this system load the library by file name and
 * look each function up by name. Results are 0 or the codes listed with each
 * call (0x8xxxxxxx and 0x9xxxxxxx values, returned as int).
 */
#ifndef ZPKLINK_ZPKLINK_H
#define ZPKLINK_ZPKLINK_H

#ifdef ZPKLINK_BUILD
#define ZPKLINK_API __attribute__((visibility("default")))
#else
#define ZPKLINK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Address word: machine number in bits 24-31, a selector in bits 16-23, the
 * part system in bits 8-15 and the axis (0 for NC-wide items) in bits 0-7. */
#define ZPK_ADDRESS(machine, selector, system, axis)                        \
    ((((unsigned)(machine)&0xFFu) << 24) | (((unsigned)(selector)&0xFFu) << 16) | \
     (((unsigned)(system)&0xFFu) << 8) | ((unsigned)(axis)&0xFFu))

/* zpkGetLastError after a call whose link the library refused: the NC's
 * address is on this computer, and a program of another user listens there. */
#define ZPK_ERROR_LISTENER_NOT_OWN ((int)0x91060005)

/* Value types of NC data items. */
enum {
    ZPK_TYPE_I8 = 1,
    ZPK_TYPE_I16 = 2,
    ZPK_TYPE_I32 = 3,
    ZPK_TYPE_RAW8 = 4,      /* 8 bytes, never converted */
    ZPK_TYPE_DOUBLE = 5,
    ZPK_TYPE_TEXT = 16,     /* ZpkText */
    ZPK_TYPE_DECIMAL = 17,  /* ZpkText holding a decimal number */
    ZPK_TYPE_HEX = 18,      /* ZpkText holding a hexadecimal number */
    ZPK_TYPE_BINARY = 19,   /* ZpkText holding binary digits */
    ZPK_TYPE_FORMATTED = 20 /* ZpkFormatted */
};

/* Text value: n is the capacity of text when reading, its length when writing. */
typedef struct ZpkText {
    int n;
    char* text;
} ZpkText;

/* Formatted number: w integer columns (plus one for the sign), a point, d
 * decimals. Flag bit 0 fills the decimals with zeros, bit 1 writes a plus
 * sign before a positive number. */
typedef struct ZpkFormatted {
    short w;
    short d;
    unsigned char flags;
    int capacity;
    char* text;
} ZpkFormatted;

/* Program block of zpkGetCurrentPrgBlock. */
typedef struct ZpkBlock {
    int number;
    int capacity;
    char* text;
} ZpkBlock;

/* Program name of zpkSelectExecPrg. */
typedef struct ZpkProgramName {
    int n;
    const char* name;
} ZpkProgramName;

/* Protocol record of SetProtocol and zpkIoctl code 4095 (24 bytes). Kind 1
 * ISA, 2 PCI, 3 COM keep an int device number in the first four bytes of
 * address; kind 4 (TCP) a dotted IPv4 address and the configured port. */
enum { ZPK_KIND_ISA = 1, ZPK_KIND_PCI = 2, ZPK_KIND_COM = 3, ZPK_KIND_TCP = 4 };
typedef struct ZpkProtocol {
    int kind;
    char address[16];
    int port;
} ZpkProtocol;

/* A channel object given by the caller in place of the library's own TCP
 * connection. ZpkLink calls only two of its operations. */
typedef struct ZpkChannel ZpkChannel;
typedef struct ZpkChannelOps {
    void* unused[5];
    int (*transact)(ZpkChannel* self, int requestSize, const void* request, int replySize,
                    int* info, void* reply, int* error);
    int (*control)(ZpkChannel* self, int code, int value, int* error);
} ZpkChannelOps;
struct ZpkChannel {
    const ZpkChannelOps* ops;
};

/* A connection of TcpOpen (opaque). */
typedef struct ZpkConnection ZpkConnection;

/* zpkIoctl codes. */
enum {
    ZPK_IOCTL_SET_TIMEOUT = 5,       /* int*, 100 ms units, 1 to 3000 */
    ZPK_IOCTL_GET_TIMEOUT = 6,
    ZPK_IOCTL_SET_CACHE_AGE = 7,     /* int*, ms */
    ZPK_IOCTL_GET_CACHE_AGE = 8,
    ZPK_IOCTL_SET_READER_TIMEOUT = 9,
    ZPK_IOCTL_GET_READER_TIMEOUT = 10,
    ZPK_IOCTL_SET_READER_CYCLE = 11,
    ZPK_IOCTL_GET_READER_CYCLE = 12,
    ZPK_IOCTL_START_SOCKETS = 13,
    ZPK_IOCTL_STOP_SOCKETS = 14,
    ZPK_IOCTL_SET_LOCK_WAIT = 15,    /* int*, 100 ms units, 1 to 3000 */
    ZPK_IOCTL_GET_LOCK_WAIT = 16,
    ZPK_IOCTL_SET_PROTOCOL = 4095    /* ZpkProtocol* */
};

/* Machine table and control. */
ZPKLINK_API int SetProtocol(unsigned address, const ZpkProtocol* record);
ZPKLINK_API int zpkIoctl(ZpkChannel* channel, unsigned address, int code, void* data);
ZPKLINK_API ZpkConnection* TcpOpen(const char* address, int port);
ZPKLINK_API int TcpClose(ZpkConnection* connection);
ZPKLINK_API int kezSetLastError(int code);
ZPKLINK_API int zpkGetLastError(void);
ZPKLINK_API int zpkGetDriveList(ZpkChannel* channel, char* out, int size);

/* Data items and NC commands. */
ZPKLINK_API int zpkReadData(ZpkChannel* channel, unsigned address, int major, int minor,
                            void* value, int type);
ZPKLINK_API int zpkWriteData(ZpkChannel* channel, unsigned address, int major, int minor,
                             const void* value, int type);
ZPKLINK_API int zpkSelectExecPrg(ZpkChannel* channel, unsigned address,
                                 const ZpkProgramName* program, int size, int a, int b);
ZPKLINK_API int zpkActivatePLC(ZpkChannel* channel, unsigned address, int on);
ZPKLINK_API int zpkGetCurrentAlarmMsg(ZpkChannel* channel, unsigned address, int messageClass,
                                      int c, ZpkText* message, int type);
ZPKLINK_API int zpkGetCurrentPrgBlock(ZpkChannel* channel, unsigned address, int lines,
                                      ZpkBlock* block, int type);
ZPKLINK_API int kezDispNcConfirm(int unused1, int unused2, int* out);

/* The background reader of a machine: modes 1 and 3 start it, 0, 2 and 4
 * stop it. It also starts by itself when an item is read twice within the
 * cache age; reads of registered items are then answered from memory. */
ZPKLINK_API int kezCommActivate(int unused, unsigned address, int mode);

/* Folder listings, files and free space. Paths name their machine: "Mxx:\"
 * (or "Mxx:/") for an NC, an absolute Linux path for the PC. A listing's
 * handle is its machine number (0 for the PC). Listing option bits: 0 size,
 * 1 date and time, 2 the NC's fourth field; 0x10000 lists folders (PC). */
enum { ZPK_LIST_SIZE = 0x1, ZPK_LIST_TIME = 0x2, ZPK_LIST_FOURTH = 0x4, ZPK_LIST_FOLDERS = 0x10000 };
ZPKLINK_API int zpkOpenDirectory(ZpkChannel* channel, const char* folder, int option);
ZPKLINK_API int zpkReadDirectory(ZpkChannel* channel, int handle, char* line, int size);
ZPKLINK_API int zpkCloseDirectory(ZpkChannel* channel, int handle);
ZPKLINK_API int kezReadDirectoryAll(int unused, int machine, char* out, int size, const char* filter);
ZPKLINK_API int zpkDeleteFile(ZpkChannel* channel, const char* path);
ZPKLINK_API int zpkRenameFile(ZpkChannel* channel, const char* path, const char* newName);
ZPKLINK_API int zpkGetDiskFree(ZpkChannel* channel, const char* drivePath);

/* Copies between PC and NC, two NC paths or two local paths. A destination
 * ending with a separator takes the source's file name; a source ending in
 * "\*.*" copies an NC folder into one file. A copy to the PC that cannot be
 * written for a full disk answers 0x80030xxx as any failed write and leaves
 * the calling thread's last error (the platform layer's GetLastError) at
 * ERROR_DISK_FULL. */
ZPKLINK_API int kezCopyFileEx(ZpkChannel* channel, const char* source, const char* destination, int option);
ZPKLINK_API int zpkCopyFile(ZpkChannel* channel, const char* source, const char* destination);
ZPKLINK_API int TcpCopyFile(ZpkConnection* connection, const char* source, const char* destination, int option);

/* Tool-life groups and tools of the address word's part system. A value record
 * is 256 bytes; the list calls store the count and that many numbers. */
ZPKLINK_API int zpkGetTLFGroupNumList(ZpkChannel* channel, unsigned address, int a, int b, int* count, int* groups);
ZPKLINK_API int kezCheckTLFGroup(int unused, unsigned address, int group);
ZPKLINK_API int zpkChgTLFGroup(ZpkChannel* channel, unsigned address, int group, int newGroup);
ZPKLINK_API int zpkDeleteTLFGroup(ZpkChannel* channel, unsigned address, int group);
ZPKLINK_API int zpkGetTLFToolList(ZpkChannel* channel, unsigned address, int group, int b, int* count, int* tools);
ZPKLINK_API int zpkCreateTLFTool(ZpkChannel* channel, unsigned address, int group, int tool);
ZPKLINK_API int zpkChgTLFToolNo(ZpkChannel* channel, unsigned address, int group, int tool, int newTool);
ZPKLINK_API int zpkDeleteTLFTool(ZpkChannel* channel, unsigned address, int group, int tool);
ZPKLINK_API int zpkGetTLFValue(ZpkChannel* channel, unsigned address, int group, int tool, void* value);
ZPKLINK_API int zpkSetTLFValue(ZpkChannel* channel, unsigned address, int group, int tool, int item, const char* text);
ZPKLINK_API int zpkSetTLFValue2(ZpkChannel* channel, unsigned address, int group, int tool, const void* value);

/* The alarm and diagnosis channel. Each call makes one step of its exchange:
 * 1 while it is under way (call it again), 0 when done, or a failure. A
 * channel is used by one thread at a time. R31AlmComOpenCfg opens a machine
 * that is not a configured TCP machine at the default NC of kezcfg.ini
 * ([AlarmChannel] DefaultAddress, port 64760). */
ZPKLINK_API void* R31AlmComOpen(const char* address, int port);
ZPKLINK_API void* R31AlmComOpenCfg(int machine);
ZPKLINK_API int R31AlmComClose(void* channel);
ZPKLINK_API int InqAlmDiagInf(void* channel, void* out);                /* 288 bytes */
ZPKLINK_API int GetAlarmWave(void* channel, int index, void* out);      /* 25,216 bytes */
ZPKLINK_API int DiscAlmDiagInf(void* channel, int value);
ZPKLINK_API int GetRealtimeWave(void* channel, int a, int b, int c, int flags, void* out, short* count, char* e,
                                short* f, short* g);
ZPKLINK_API int GetNCDate(void* channel, void* out);                    /* 6 bytes */
ZPKLINK_API int GetCurrentAlarmMsg(void* channel, int system, char* out); /* 7 x 128 characters */
ZPKLINK_API int GetAlmDiagPrgInf(void* channel, int a, int b, int c, void* out); /* 784 bytes */
ZPKLINK_API int GetAxisCfg(void* channel, void* out);                   /* 112 bytes */
ZPKLINK_API int GetRtTrgCfg(void* channel, void* out);                  /* four int32 */
ZPKLINK_API int SetRtTrgCfg(void* channel, const void* record);         /* four int32 */
ZPKLINK_API int GetOptionFlag(void* channel, short* out);
ZPKLINK_API int GetR136(void* channel, short* out);
ZPKLINK_API int GetR137(void* channel, short* out);
ZPKLINK_API int GetSystemNo(void* channel, short* out);
ZPKLINK_API int GetAlmHistVacancy(void* channel, short* out);
ZPKLINK_API int GetLang(void* channel);

#ifdef __cplusplus
}
#endif

#endif /* ZPKLINK_ZPKLINK_H */
