#pragma once

// The program-wide state. Every run starts from these initial values; nothing here is saved.
// Names are the program's own G_ names so that every tool reads the same variables.

#include <QString>
#include <array>
#include <vector>

// The Log Book's tanks 1 to this one keep their records in "Log Book <n>" of the data folder (tank
// 0 in the data folder itself): a keeper may make any of them a link to a folder elsewhere.
constexpr int kLogBookTanks = 9;

// Shell state
inline QString G_DataPath;       // data folder, no trailing separator
inline QString G_Version;        // running version yymmdd
inline QString G_LatestVersion;  // published version, empty without a version file
inline QString G_ModelsVersion;  // version of the light-distribution models on the server
inline QString G_UserID;
inline QString G_PublicAddress;
inline QString G_Key;
inline int G_StartCount = 0;
inline QString G_ParFile;
inline QString G_UploadResult;
inline bool G_SkipSave = false;
inline QString G_TimeStamp;
inline std::array<QString, 100> G_Trace;
inline int G_TraceIndex = -1;
inline int G_MsgBoxAnswer = 0;
inline QString G_DateTimeText;
inline QString G_NewObsKind;
inline float G_WhiteLedCct = 0;
inline bool G_HideSelectionWarning = false;
inline QString G_AdjustWaterHeight;

// The key string of the catalogue decoding.
inline const QString KCatalogueKey = QStringLiteral(
    "k7Q(mZ#r2Wb!xC:9Lf_dS4vN@e&J0tHy+G3Mo%K6wP*aB/R1zU-iF8nX$gD5sV\u00e8)Ylc\u00e9hpqT\u00eauj"
    "OA\u00ebEI");

// LightingHandOff: from the luminaire catalogue or the tank-dimension tool to the light distribution.
inline bool G_FromAngles = false;
inline bool G_FromDimBac = false;
inline QString G_SourceHeight;
inline int G_HandTankIndex = 0;
inline QString G_HandTankLength;
inline QString G_HandTankWidth;
inline QString G_HandTankHeight;
inline QString G_HandWaterHeight;
inline QString G_TemplateName;
inline std::array<QString, 3> G_RampCounts;
inline std::array<QString, 3> G_RampDistances;
inline QString G_LumFlux;
inline QString G_GoalLux;
inline QString G_LumPPF;
inline QString G_PowerLight;
inline QString G_HandStrutCount;
inline QString G_HandStrutSpacing;
inline QString G_HandStrutWidth;
inline QString G_HandSandHeight;
inline QString G_HandBelt1;
inline QString G_HandBelt2;
inline QString G_HandOverflowPos;
inline QString G_HandOverflowSize1;
inline QString G_HandOverflowSize2;

// TankTable: the light distribution's list of commercial tanks.
inline int G_TankIndex = 0;
inline std::vector<QString> G_TankNames;
inline std::vector<std::array<float, 3>> G_TankSizes;
inline std::vector<int> G_TankHeights;
inline std::vector<float> G_TankGlass;
inline std::vector<std::array<int, 3>> G_TankBelts;
inline std::vector<int> G_TankOverflowPos;
inline std::vector<std::array<int, 3>> G_TankOverflowSizes;

// LogAdjustInput: from the logbook to its laboratory-correction dialog.
inline std::array<std::array<float, 3>, 14> G_IcpReference{};
inline QString G_Param11Name;

// MultiLumInput: from the luminaire catalogue to the combination window.
inline std::array<int, 4> G_MultiUnitPower{};
inline std::array<int, 4> G_MultiUnitFlux{};
inline std::array<int, 4> G_MultiUnitPpf{};
inline QString G_MultiRequiredFlux;
