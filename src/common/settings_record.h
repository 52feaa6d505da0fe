#pragma once

#include <QString>
#include <array>
#include <memory>

#include "common/version.h"

namespace vantrel {

// Every user setting of the program, with the value names of the settings file and the
// defaults that apply when a value is missing. Loading, saving and the conversions of older
// values are the settings store's (shell/settings_store.h).
//
// The record is immutable once published: threads other than the event-loop thread read it
// through CurrentSettings() and keep the snapshot they got for as long as they use it. To
// change a value, copy the current record, change the copy and publish it.
struct TDataRec {
    // Proxies and connections. Proxy modes: 0 none, 1 HTTP proxy, 2 SOCKS4, 4 SOCKS5; FTP also
    // 3 (user@site login through the proxy), streaming also 5 (RTSP proxy).
    int HTTPUseProxy = 0;
    QString HTTPProxAddr, HTTPProxPort, HTTPProxUser, HTTPProxPswd;
    int FTPUseProxy = 0;
    QString FTPProxAddr, FTPProxPort, FTPProxUser, FTPProxPswd;
    int RTSPUseProxy = 0;
    QString RTSPProxAddr, RTSPProxPort, RTSPProxUser, RTSPProxPswd;
    bool UseNTLMAuthentication = false;
    int ProxyRollback = 2048;

    // Defaults for new downloads.
    int DefThreads = 5;
    QString DefFolder;  // ends with "/"; filled by the loader
    QString DefFileName = QStringLiteral("download.dat");
    QString DefURL = QStringLiteral("http://");
    QString DefComment = QStringLiteral("http://");
    QString DefUser;
    QString DefPassword;
    bool DefscEnable = false;
    qint16 DefscMode = -1;
    double DefscTime = -1;
    qint16 DefscWeekday = -1, DefscDay = -1, DefscMonth = -1;
    QString DefReferer;
    quint8 DefRefererType = 1;
    int DefCategory = 0;
    bool DefLogMessages = false;
    QString DefLogKinds = QStringLiteral("1110");
    int DefPriority = 2;

    // File types and descriptions.
    QString IgnoringTypes = QStringLiteral("HTM, HTML");
    QString AcceptingTypes = QStringLiteral(
        "3GP, 7Z, A01, A02, A03, AAC, ACE, AIF, ARJ, ASF, AVI, BIN, BZ2, EXE, GZ, GZIP, IMG, ISO, "
        "KAR, LZH, M4A, M4V, MOV, MP3, MP4, MPA, MPE, MPEG, MPG, MSI, MSU, OGG, PDF, PLJ, PPS, "
        "PPT, QT, R01, R02, R03, RA, RAR, RM, TAR, TIF, TIFF, WAV, WMA, WMV, Z, ZIP");
    bool AcceptFileTypes = true;
    bool NNUrlCatch = false, NCUrlCatch = false, OperaUrlCatch = false, NN6UrlCatch = false;
    bool IEUrlCatch = true;
    bool IntegrationTemporaryOff = true;
    bool IECntxMenuCatch = true;
    bool AutoAdd = true;
    int AutoAddMode = 2;  // 0 add silently, 2 ask for the file name
    QString DescrName = QStringLiteral("files.bbs");
    QString LastClpUrl;
    bool ToTray = false;
    bool Clipboard = true;
    bool Clear = false;
    bool Descript = false;
    bool DOSEnc = false;
    bool BrowseArchives = false;

    // Dial-up.
    bool DialUp = false;
    QString DialEntryName, DialLogin, DialPassword;
    int DialTryes = 10, DialInterval = 10;
    QString DialWindowTitle = QStringLiteral("Reestablish Connection");
    bool UseExternalDialer = false;
    QString ExtDialerDial, ExtDialerHangup;
    int ExtDialerInterval = 20;  // seconds the external dialer takes to bring the line up

    // Transfers.
    int HTTPTimeOut = 60;
    int FTPTimeOut = 90;
    int Attempts = 10;
    int PauseBetweenReconnect = 10;
    bool AutoContinue = false;
    bool StartFlag = false;  // the first argument was "/start"; never stored
    qint64 MinHelpSize = 32768;
    bool DoNotRestartFromBeginning = true;
    bool AcceptDroppedURLs = true;
    int MaxID = 1;
    QString UserAgent = QStringLiteral("Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)");
    bool AcceptGZip = false;  // requests offer compressed answers
    quint8 DblClickAction = 0;
    int LogLimit = 10000;
    int HistoryPeriod = 92;
    int OpenCompleteFile = 0;
    QString OpenCommandLine;
    bool FileDateTimeFromServer = true;
    int OverwriteMode = 2;  // 1 overwrite, 2 unique name, 3 stop

    // End of queue and power.
    bool HangUp = false;
    bool HangUpAtEnabled = false;
    double HangUpAt = -1;
    bool ExitWhenDone = false;
    bool ExitAtEnabled = false;
    double ExitAt = 0;
    bool ShutdownOnExit = false;
    bool ForceShutdown = true;
    bool AlternateShutdown = false;
    bool Hibernate = false;
    bool AddOnTop = true;

    // Confirmations: items 1 to 17 (index 0 and 6 unused). Character 1 is the remembered
    // answer ("0" ask, "1" Yes, "2" No), characters 2 to 4 the buttons it may remember.
    std::array<QString, 18> cnfArrayItem{"",   "01",  "012", "01", "01", "01", "",   "01",  "01",
                                         "01", "012", "01",  "01", "01", "01", "01", "012", "012"};
    int cnfTimeOut = 30;

    // Display.
    int SpeedInterval = 5;
    bool PassiveModeFTP = true;
    bool ViewBytesLong = false;
    bool ViewDelStopped = false;
    bool ViewToolbar = true, ViewTextLabels = true, ViewStatusBar = true, ViewInfoView = true,
         ViewDownloadMap = true, ViewProgressView = true, ViewLogView = true, ViewLegend = true,
         ViewSpeedMonitor = true, ViewSplashScreen = true, ViewCategoryTree = true,
         ViewGridLines = true;
    bool ViewGrayButtons = false, ViewHistory = false, ViewDetails = false,
         ViewHistoryDetails = false;
    int DropBoxDiaphaneity = 15;
    quint8 ViewSortHistory = 1;
    int ViewCurrentCategory = 0;
    bool HidePercentProgress = false;
    bool DontHideVantrel = false;
    quint8 ShowValuesIn = 0;
    bool DecodeURLs = false;
    bool FTPConnReusing = false;
    bool UseIECookies = true;
    int SpeedMode = 3;
    std::array<int, 4> spTable{1024, 3072, 5120, -1};  // bytes per second, -1 no limit
    int MaximumActiveDownloads = 3;
    bool StartAdded = true;
    bool StartMostPriority = true;
    bool OpenCancelledLinks = true;
    // Browser downloads from these sites (and their subdomains) stay with the browser, as do
    // those smaller than MinCatchSize bytes.
    QString NeverCatchSites;
    qint64 MinCatchSize = 0;
    bool WriteLogToDisk = false;
    bool IEDropBoxAlign = false;
    bool ClosedRegetCounter = false;
    bool UseDownloadQueue = true;
    bool PauseBeforeNext = false;
    double PauseBeforeNextVal = 0;
    bool AddToQueue = true;
    quint8 IntegrationMethod = 0;
    bool HideIcons = false;
    bool UseGetInfoWindow = true;
    bool ExpPeriod = false, ExpCompleted = true;
    double ExpSince = -1, ExpTo = -1;
    int ExpFormat = 0;
    QString ExpFields = QStringLiteral("124");
    QString ExpLastDir;
    bool EnableSounds = true;
    QString Sounds = QStringLiteral("start.wav;start.wav;start.wav;start.wav;start.wav");
    bool DontChangeDownloadQueue = false;
    QString CurrentLanguage = QStringLiteral("vt_en.int");
    bool XCloses = false;
    bool GlobalHotKeysOff = false;
    bool UseLocalDataPath = false;
    quint8 DropBoxType = 3;
    quint8 ActualDropBoxType = 3;
    quint8 BlackoutPercent = 25;
    quint8 Office11Style = 4;
    quint32 DiagramStartColor = 0x1BC230, DiagramFinalColor = 0x05670D, DiagramMainColor = 0x53F253,
            DiagramShadowColor = 0x011401;
    quint32 DefDiagramStartColor = 0x1BC230, DefDiagramFinalColor = 0x05670D,
            DefDiagramMainColor = 0x53F253, DefDiagramShadowColor = 0x011401;
    bool AverageSpeed = false;
    QString PreviewAllowedFor = QStringLiteral(
        "ASF, AU, AVI, FLV, IFLV, MID, MIDI, MKV, MOV, MP2, MP3, MP4, MPE, MPEG, MPG, QT, RA, "
        "RM, SND, TXT, WAV, WMA, WMV");
    int NVCheckPeriod = 30;
    int BrowserAddUsing = 2;  // follows AutoAdd and AutoAddMode when not stored
    bool ClpBrdSkipExisting = false;
    std::array<int, 4> BrowserSortColumn{-1, -1, -1, -1};
    std::array<quint8, 4> BrowserSortOrder{1, 1, 1, 1};
    bool DisablePostProcessing = false;
    int KeepInTrash = 30;
    // Where "Send..." of a crash report addresses its mail, and where the update check asks
    // (HTTPS only). Set by hand; the program never writes them.
    QString CrashReportMailTo = QString::fromUtf8(version::kSupportMail);
    QString UpdateCheckURL =
        QString::fromUtf8(version::kWebSite) + QStringLiteral("/cv/checkversion.asp?id=3");

    // The data folder (ends with "/"); not a stored value of its own but saved as AppDataPath.
    QString DataFolder;

    bool operator==(const TDataRec&) const = default;
};

// The record in force. Never null: before the first publish it is a default record.
std::shared_ptr<const TDataRec> CurrentSettings();

// Replaces the record in force. Only the event-loop thread publishes.
void PublishSettings(TDataRec record);

}  // namespace vantrel
