#pragma once

/* The calling convention between the program and its companion libraries (the results
 * table, the protection sequence of operation, the make-and-break window and the library
 * key usage report, the XML converters). This header is plain C so that a library written in any language can
 * follow it.
 *
 * - Every entry is exported with C linkage under the name given here.
 * - Every entry returns a status: CompanionOk (0) on success. A library never lets a failure
 *   cross the entry; it catches it, returns a non-zero status and keeps the failure's text
 *   for LastErrorText, which is valid until the library's next entry is called.
 * - Integers are 32-bit, texts are zero-terminated UTF-8 owned by the caller for the call.
 * - A callback is a function with the object it is called for. The library passes the object
 *   back as the first argument; a callback whose function is null is skipped. Callbacks are
 *   called on the thread that made the entry call, and may be called from inside an entry.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  CompanionOk = 0,
  /* The entry failed; LastErrorText says why. */
  CompanionFailed = 1,
  /* The library offers the entry but cannot do its work in this build. */
  CompanionNotAvailable = 2
};

/* A callback naming a diagram window by its slot number (1 to 8). */
typedef void (*TCompanionSlotProc)(void *AObject, int32_t ASlot);
typedef struct TCompanionSlotCallback {
  TCompanionSlotProc Proc;
  void *Object;
} TCompanionSlotCallback;

/* A callback naming an element of a diagram window: slot, element type code, sequence number. */
typedef void (*TCompanionElementProc)(void *AObject, int32_t ASlot, int32_t ATypeCode, int32_t ASeqNo);
typedef struct TCompanionElementCallback {
  TCompanionElementProc Proc;
  void *Object;
} TCompanionElementCallback;

/* A callback naming a diagram window and one value of the event (a stage, a close action). */
typedef void (*TCompanionSlotValueProc)(void *AObject, int32_t ASlot, int32_t AValue);
typedef struct TCompanionSlotValueCallback {
  TCompanionSlotValueProc Proc;
  void *Object;
} TCompanionSlotValueCallback;

/* Every library. */
typedef const char *(*TCompanionLastErrorText)(void);

/* Every window library. */
typedef int32_t (*TCompanionCleanUp)(void);
typedef int32_t (*TCompanionShow)(void);
typedef int32_t (*TCompanionHide)(void);
typedef int32_t (*TCompanionSetFocus)(void);
typedef int32_t (*TCompanionMoveWindowToShowPoint)(int32_t AX, int32_t AY);

/* The results table. */
typedef int32_t (*TTabulonSetup)(int32_t AStudyType, TCompanionSlotCallback ADismissWindow,
                                 TCompanionSlotCallback AForgetWindow, TCompanionElementCallback AShowElement,
                                 int32_t ASlot);
typedef int32_t (*TTabulonLoadFromDatabase)(int32_t ANetworkId, int32_t AStateId, int32_t AStudySeq,
                                            int32_t AStudyStage);
/* Sets *ASupported to 1 when the table can show the study, otherwise 0. */
typedef int32_t (*TTabulonCheckStudyIsSupported)(int32_t ANetworkId, int32_t AStateId, int32_t AStudyType,
                                                 int32_t AStudySeq, uint8_t *ASupported);

/* The make-and-break analysis window. */
typedef int32_t (*TWexholtSetup)(TCompanionSlotCallback ADismissWindow, TCompanionSlotCallback AForgetWindow,
                                 TCompanionElementCallback AShowElement, TCompanionSlotCallback AQueueStudy,
                                 TCompanionSlotCallback AShowStudyListing, int32_t ASlot);
typedef int32_t (*TWexholtLoad)(int32_t ANetworkId, int32_t AStateId, int32_t AStudySeq);
/* AChangeTime is the date and time of the network's latest data change as a day count
 * (days since 30 December 1899, the fraction being the time of day). */
typedef int32_t (*TWexholtCalculate)(int32_t ANetworkId, int32_t AStateId, int32_t AStudySeq,
                                     const char *ALoginName, const char *AChangeId, double AChangeTime);

/* The protection sequence of operation. Row events name the element of the row; OnClose
 * passes the close action, OnActiveChange the stage the user picked. AUserProfileNumber is the
 * user's profile (1 when he has none). */
typedef int32_t (*TSequorSetup)(TCompanionSlotCallback AOnPrintFormOpened, TCompanionSlotCallback AOnPrintFormClosed,
                                TCompanionSlotValueCallback AOnClose, TCompanionSlotCallback AOnExit,
                                TCompanionSlotValueCallback AOnActiveChange,
                                TCompanionElementCallback AOnRowDoubleClicked, TCompanionElementCallback AOnRowChanged,
                                TCompanionSlotCallback AStudySetup, TCompanionSlotCallback AListingFile,
                                int32_t ANetWinIndex, int32_t AUserProfileNumber);
typedef int32_t (*TSequorLoad)(int32_t ANetworkId, int32_t AStateId, int32_t AStudySeq);
typedef int32_t (*TSequorChangeStage)(int32_t AStage);
typedef int32_t (*TSequorSetPrinterIndex)(int32_t AValue);
typedef int32_t (*TSequorGetPrinterIndex)(int32_t *AValue);

/* The library key usage report: shown as a modal window before the entry returns.
 * AReserved (its low byte) shows the button that deletes unused keys: the program passes 0,
 * so its users never see it. ANetworkId is 0 when no network is in view: the first network
 * by name is shown. */
typedef int32_t (*TTallyonSetup)(int32_t AReserved, const char *ANetDBFolder, const char *ANetDBName,
                                 int32_t ANetworkId);

/* The converters of the network and library XML: Jorvel writes the JSON form of an XML
 * document, Skelder a DXF drawing (release 12) of a network XML. The output file is whole
 * when the entry returns CompanionOk; on a failure no output file is left. */
typedef int32_t (*TJorvelConvertXMLDoc2Json)(const char *AXmlFile, const char *AJsonFile);
typedef int32_t (*TSkelderConvert2Dxf)(const char *AXmlFile, const char *ADxfFile);

#ifdef __cplusplus
}
#endif
