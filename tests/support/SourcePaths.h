#pragma once
// The source tree's data as the test programs and benchmarks read it, and the folder where
// tests leave pictures to be looked at. Absolute paths fixed when the build is configured.

namespace sourcepaths {

const char *MessagesTxt();          // data/messages.txt, the catalogue the installation is built from
const char *ArcFlashMessagesTxt();  // data/arcflashmessages.txt
const char *TabulonTemplates();     // data/templates/Tabulon
const char *ExportStyleSheets();    // data/templates/Export, the network export's style sheets
const char *LoadFlowData();         // tests/data/loadflow, the load-flow reference cases
const char *FaultData();            // tests/data/fault, the fault reference cases
const char *StudyRecordsData();     // tests/data/studyrecords, the records the engines receive from the studies
const char *Iec60909Data();         // tests/data/iec60909, the IEC 60909 reference cases
const char *HarmonicsData();        // tests/data/harmonics, the harmonic impedance reference cases
const char *ProtectionData();       // tests/data/protection, the protection grading reference cases
const char *ArcFlashData();         // tests/data/arcflash, the arc-flash reference cases
const char *TransientData();        // tests/data/transient, the transient stability reference cases
const char *BloxData();             // tests/data/blox, block models in their text form
const char *ImportData();           // tests/data/import, the import files of the library import
const char *ExportData();           // tests/data/export, the files the library export is held to
const char *MensorData();           // tests/data/mensor, the published unit conversions
const char *DosNetworkData();       // tests/data/dosnetwork, a DOS network written byte by byte
const char *MatpowerData();         // the benchmarks' published MATPOWER cases beside the tree (may be missing)
const char *RenderDir();            // build/renders
const char *TestAuthorityDir();     // build/tests/webauthority, the web-service tests' throwaway authority

} // namespace sourcepaths
