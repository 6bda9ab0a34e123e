#pragma once
// Control surface of the simulated evaluation board, exported by the same library as the four
// USB functions. Tests set up a scenario, move simulated fingers, inject faults, reach any
// register directly and read the log of every vendor request. Nothing here is needed to run
// the board: without a call the library starts in the scenario of its environment (see
// SimBoard_EnvironmentScenario), by default the default board with a demo finger.
//
// The simulated board identifies itself on USB with vendor ID SIM_BOARD_VENDOR_ID and product
// ID SIM_BOARD_PRODUCT_ID; its ID EEPROM carries the same vendor ID in bytes 1-2.
//
// Sensor inputs of the board: the slider's eight segments are CIN0 to CIN7, the five buttons
// CIN8 (Down), CIN9 (Up), CIN10 (Left), CIN11 (Right) and CIN12 (Centre).

#include <stdint.h>

#define SIM_BOARD_API __attribute__((visibility("default")))

#define SIM_BOARD_VENDOR_ID 0x0456
#define SIM_BOARD_PRODUCT_ID 0xB032
#define SIM_BOARD_EEPROM_SIZE 256
#define SIM_BOARD_SENSOR_COUNT 13

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SimBoardScenario {
    uint16_t partId;           /* chip register PART_ID; default 0x1472 */
    uint16_t boardType;        /* board register BOARD_TYPE; default 1 */
    uint16_t firmwareRevision; /* board register FIRMWARE_REVISION; default 0x41 */
    uint16_t serialInterface;  /* board register SERIAL_INTERFACE; default 0x0004 (I2C) */
    uint8_t eeprom[SIM_BOARD_EEPROM_SIZE]; /* ID EEPROM content */
    uint32_t seed;                         /* noise and demo finger */
    int32_t demoFinger; /* 1: a simulated finger touches the board now and then */
} SimBoardScenario;

/* The default scenario: the values above, an ID EEPROM that matches the default chip
 * (0xC0, vendor ID low/high, 0x32, 0xB0, 0, 0, 0, then 0xFF), seed 1, no demo finger. */
SIM_BOARD_API void SimBoard_DefaultScenario(SimBoardScenario* scenario);

/* The scenario of a plain run, the one the library powers up in when it loads: the default
 * scenario with the demo finger, changed by the environment variables SIMBOARD_BOARD_TYPE,
 * SIMBOARD_PART_ID, SIMBOARD_FIRMWARE_REVISION, SIMBOARD_EEPROM, SIMBOARD_INTERFACE and
 * SIMBOARD_FINGER (usb-drivers/README.md). Each value that is not accepted keeps its default
 * and writes one line to standard error. */
SIM_BOARD_API void SimBoard_EnvironmentScenario(SimBoardScenario* scenario);

/* Powers the board up afresh in the scenario (null: the default scenario): disconnected, no
 * firmware, chip and board registers at their initial values, no touches, an empty log and no
 * faults. The clock chosen by SimBoard_UseClock stays. */
SIM_BOARD_API void SimBoard_Reset(const SimBoardScenario* scenario);

/* The clock the board runs on, in milliseconds. Null: the steady clock of the machine. The
 * board reads it at every call and catches up on the conversions it missed. Changing the clock
 * keeps the board's own time going on from where it stood; SimBoard_Reset starts it afresh at
 * the clock's time. The log records the clock's own time. */
SIM_BOARD_API void SimBoard_UseClock(int64_t (*nowMs)(void* context), void* context);

/* Stimuli, effective from the current time. percent 0 releases. */
SIM_BOARD_API void SimBoard_TouchSensor(int32_t sensor, int32_t percent);
SIM_BOARD_API void SimBoard_ReleaseSensor(int32_t sensor);

enum SimBoardButton {
    SIM_BUTTON_DOWN = 0,
    SIM_BUTTON_UP = 1,
    SIM_BUTTON_LEFT = 2,
    SIM_BUTTON_RIGHT = 3,
    SIM_BUTTON_CENTRE = 4
};
SIM_BOARD_API void SimBoard_PressButton(int32_t button);
SIM_BOARD_API void SimBoard_ReleaseButton(int32_t button);

/* A finger slides over the slider from one position (0-255) to another within durationMs,
 * then lifts. Equal positions make a tap. */
SIM_BOARD_API void SimBoard_SwipeSlider(int32_t fromPosition, int32_t toPosition,
                                        int32_t durationMs);
SIM_BOARD_API void SimBoard_ReleaseAll(void);

enum SimBoardFault {
    SIM_FAULT_FAIL_REQUEST = 1,   /* the vendor request fails (non-zero result) */
    SIM_FAULT_WRONG_ECHO = 2,     /* a register read reply echoes another address */
    SIM_FAULT_BAD_OFFSET = 3,     /* a register read reply puts its data past byte 63 */
    SIM_FAULT_MODE_NOT_TAKEN = 4, /* writes of MODE_SELECT are ignored */
    SIM_FAULT_NO_BOARD = 5,       /* Search_For_Boards finds nothing */
    SIM_FAULT_CONNECT = 6,        /* Connect fails */
    SIM_FAULT_DOWNLOAD = 7        /* Download_Firmware fails even for a sound image */
};
/* Arms a fault. For the three request faults, count names the request it hits: 1 the next
 * vendor request, 2 the one after, and so on. For SIM_FAULT_MODE_NOT_TAKEN, count is how many
 * MODE_SELECT writes are ignored (-1: all). The others ignore count. A fault stays armed, also
 * across a firmware download, until it is spent, cleared or the board is reset. */
SIM_BOARD_API void SimBoard_InjectFault(int32_t fault, int32_t count);
SIM_BOARD_API void SimBoard_ClearFaults(void);

/* Direct register access, bypassing USB and the firmware's rules: a write stores the value as
 * it is (read-only registers included; the chip recomputes its results at its next
 * conversion) and runs no command (no mode is taken, no reset made). Reads first bring the
 * board up to the current time. */
SIM_BOARD_API uint16_t SimBoard_ReadChipRegister(uint16_t address);
SIM_BOARD_API void SimBoard_WriteChipRegister(uint16_t address, uint16_t value);
SIM_BOARD_API uint16_t SimBoard_ReadBoardRegister(uint16_t address);
SIM_BOARD_API void SimBoard_WriteBoardRegister(uint16_t address, uint16_t value);
SIM_BOARD_API uint8_t SimBoard_ReadEeprom(uint16_t address);

/* 1 once a firmware image has been downloaded since the last reset. */
SIM_BOARD_API int32_t SimBoard_FirmwareRunning(void);
/* Why the last download failed ("" after a successful one), NUL-terminated into text. */
SIM_BOARD_API void SimBoard_LastDownloadError(char* text, int32_t size);

/* Log of every vendor request since the last reset or clear. A board that was never reset
 * through SimBoard_Reset (a program's own run) keeps no log. */
typedef struct SimBoardRequest {
    int64_t timeMs; /* board clock when the request arrived */
    int32_t value;
    int32_t length;
    uint16_t index;
    uint8_t request;
    uint8_t direction; /* 0 host to device, 1 device to host */
    int16_t result;    /* what Vendor_Request returned */
    uint8_t data[64];  /* the bytes sent (direction 0) or returned (direction 1) */
} SimBoardRequest;

SIM_BOARD_API int32_t SimBoard_RequestCount(void);
/* Copies entry i (0 = oldest) to entry; returns 0, or -1 when there is no such entry. */
SIM_BOARD_API int32_t SimBoard_GetRequest(int32_t i, SimBoardRequest* entry);
SIM_BOARD_API void SimBoard_ClearLog(void);

#ifdef __cplusplus
}
#endif
