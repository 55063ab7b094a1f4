; The Windows installer of the order program: the one program file, a Start-menu entry and an
; uninstaller. Made by tools/build-windows with Debian's makensis:
;   makensis -DEXE=<PrRedAzo.exe> -DICON=<MAINICON.ico> -DVERSION=<x.y> -DOUTFILE=<setup.exe> this file
;
; It installs for the current user only, so it needs no administrator. The program writes its order file
; into its working folder, so the Start-menu entry starts it in the user's Documents folder, where the
; customer finds the delivery instructions afterwards.
;
; Run silently (/S) it never waits for an answer: where it would ask, it takes the answer that stops it,
; and it ends with exit code 2 (the installation stopped by the installer, in NSIS's terms).

; A 64-bit installer for the 64-bit program (Qt 6 needs 64-bit Windows 10 or later).
Target amd64-unicode
SetCompressor /SOLID lzma
; Sharp pages on a scaled screen.
ManifestDPIAware true

!include "MUI2.nsh"
!include "WinVer.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "KESTOLA - Modulo d'ordine"
!define PUBLISHER "QRB SOFTWARE"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\PrRedAzo"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\PrRedAzo"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
ShowInstDetails show
; The vendor's name at the foot of every page, in place of the installer system's name and version.
BrandingText "${PUBLISHER}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} - installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "QRB SOFTWARE"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION RunProgram

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The pages speak the user's language where it is one of these, else the first: English.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Italian"

LangString NeedsWindows10 ${LANG_ENGLISH} "${PRODUCT} needs Windows 10 or later."
LangString NeedsWindows10 ${LANG_ITALIAN} "${PRODUCT} richiede Windows 10 o successivo."
LangString CloseTheProgram ${LANG_ENGLISH} "${PRODUCT} is open.$\r$\nClose its window, then try again."
LangString CloseTheProgram ${LANG_ITALIAN} "${PRODUCT} è aperto.$\r$\nChiudi la sua finestra, poi scegli Riprova."

Function .onInit
    ; The program is built with Qt 6, which runs on Windows 10 and later.
    ${IfNot} ${AtLeastWin10}
        MessageBox MB_OK|MB_ICONSTOP "$(NeedsWindows10)" /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
FunctionEnd

; Windows keeps a running program's file open, so it can be neither replaced nor removed: the customer is
; asked to close the program first; a silent run stops instead.
!macro WaitForTheProgramToClose un
    Function ${un}WaitForTheProgramToClose
        ${Do}
            ${IfNot} ${FileExists} "$INSTDIR\PrRedAzo.exe"
                ${Break}
            ${EndIf}
            ClearErrors
            FileOpen $0 "$INSTDIR\PrRedAzo.exe" a
            ${IfNot} ${Errors}
                FileClose $0
                ${Break}
            ${EndIf}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(CloseTheProgram)" /SD IDCANCEL IDRETRY retry
            SetErrorLevel 2
            Quit
            retry:
        ${Loop}
    FunctionEnd
!macroend
!insertmacro WaitForTheProgramToClose ""
!insertmacro WaitForTheProgramToClose "un."

Function RunProgram
    SetOutPath "$DOCUMENTS"
    Exec '"$INSTDIR\PrRedAzo.exe"'
FunctionEnd

Section "PrRedAzo"
    Call WaitForTheProgramToClose
    SetOutPath "$INSTDIR"
    File "/oname=PrRedAzo.exe" "${EXE}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    ; The working folder of the shortcut is the folder current when it is made.
    SetOutPath "$DOCUMENTS"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\PrRedAzo.exe" "" "$INSTDIR\PrRedAzo.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\PrRedAzo.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; The size that Settings shows in its list of apps, in KiB.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    Call un.WaitForTheProgramToClose
    ; The customer's order file in Documents is the customer's: it stays.
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\PrRedAzo.exe"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
