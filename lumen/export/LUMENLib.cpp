// The library's resources, kept in sections of their own where the runtime reads them from the
// file: the type library LUMENLib and the version information with its self-registration mark.

#define LUMEN_RESOURCE(name) [[gnu::used, gnu::section(name)]] static const char

// The type library as text, one declaration per line. gnu::used keeps the array even though no
// code refers to it. On each property line, the number after the type agrees with the vtable slot
// that ExportLayout.cpp computes from the member id and kind; for example, propput 8 gives 7 + 2 ×
// 7 + 1 = 22. Module.cpp refuses a registered library whose slots differ.
LUMEN_RESOURCE(".typelib")
kLUMENLib[] = R"(# LUMENLib 1.0
library {DD20E3B4-C6AA-4F2B-9337-A30D9D9E52F5} LUMENLib 1.0 409 "Lumen 1.0 Type Library"
dispinterface {9BD6DF97-8FEA-4CF9-AC1D-DA2DCA59758C} _IExportEvents "_IExportEvents Interface"
coclass {EADEDCF1-696C-4C18-B60A-C02DD2042DE6} Export "Export Class" creatable default IExport source _IExportEvents
interface {26B51850-5431-4738-BB84-529B17834340} IExport "IExport Interface" dual oleautomation
propget 1 X_AxisStatus long 7 "property X_AxisStatus"
propput 1 X_AxisStatus long 8 "property X_AxisStatus"
propget 2 Y_AxisStatus long 9 "property Y_AxisStatus"
propput 2 Y_AxisStatus long 10 "property Y_AxisStatus"
propget 3 HighLimitThresholdStatusRegister long 11 "property HighLimitThresholdStatusRegister"
propput 3 HighLimitThresholdStatusRegister long 12 "property HighLimitThresholdStatusRegister"
propget 4 NewUpdate long 13 "property NewUpdate"
propput 4 NewUpdate long 14 "property NewUpdate"
propget 5 X_AxisSensorValue0 long 15 "property X_AxisSensorValue0"
propput 5 X_AxisSensorValue0 long 16 "property X_AxisSensorValue0"
propget 6 X_AxisSensorValue1 long 17 "property X_AxisSensorValue1"
propput 6 X_AxisSensorValue1 long 18 "property X_AxisSensorValue1"
propget 7 X_AxisSensorValue2 long 19 "property X_AxisSensorValue2"
propput 7 X_AxisSensorValue2 long 20 "property X_AxisSensorValue2"
propget 8 X_AxisSensorValue3 long 21 "property X_AxisSensorValue3"
propput 8 X_AxisSensorValue3 long 22 "property X_AxisSensorValue3"
propget 9 X_AxisSensorValue4 long 23 "property X_AxisSensorValue4"
propput 9 X_AxisSensorValue4 long 24 "property X_AxisSensorValue4"
propget 10 Y_AxisSensorValue0 long 25 "property Y_AxisSensorValue0"
propput 10 Y_AxisSensorValue0 long 26 "property Y_AxisSensorValue0"
propget 11 Y_AxisSensorValue1 long 27 "property Y_AxisSensorValue1"
propput 11 Y_AxisSensorValue1 long 28 "property Y_AxisSensorValue1"
propget 12 Y_AxisSensorValue2 long 29 "property Y_AxisSensorValue2"
propput 12 Y_AxisSensorValue2 long 30 "property Y_AxisSensorValue2"
propget 13 Y_AxisSensorValue3 long 31 "property Y_AxisSensorValue3"
propput 13 Y_AxisSensorValue3 long 32 "property Y_AxisSensorValue3"
propget 14 Y_AxisSensorValue4 long 33 "property Y_AxisSensorValue4"
propput 14 Y_AxisSensorValue4 long 34 "property Y_AxisSensorValue4"
propget 15 Y_AxisSensorValue5 long 35 "property Y_AxisSensorValue5"
propput 15 Y_AxisSensorValue5 long 36 "property Y_AxisSensorValue5"
propget 16 Y_AxisSensorValue6 long 37 "property Y_AxisSensorValue6"
propput 16 Y_AxisSensorValue6 long 38 "property Y_AxisSensorValue6"
)";

// Plain text with one entry per line: two key=value pairs, then OLESelfRegister with no value.
LUMEN_RESOURCE(".versioninfo")
kVersionInfo[] = R"(FileDescription=Lumen Module
FileVersion=1.0
OLESelfRegister
)";
