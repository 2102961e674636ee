; The setup of HTML Convertor for 64-bit Windows, made by
; scripts/build-windows-installer.sh with NSIS:
;   makensis -DVERSION=1.0.0 -DSTAGE=<folder> -DFILES=<list.nsh> -DUNFILES=<list.nsh>
;            -DICON=<app_icon.ico> -DOUTFILE=<setup.exe> installer.nsi
; It needs no administrator: started as a user it installs for that user under
; %LOCALAPPDATA%\Programs; started elevated, for everyone under Program Files
; (/CurrentUser keeps the per-user install even then). /S installs silently.
; The uninstaller removes exactly the files the setup put there, so the
; runtime files a user copied into resource\js stay; the settings and the run
; journals go only when the user ticks that on its components page (or passes
; /RemoveSettings to a silent uninstall). Both ask the user to close a running
; copy of the programs first.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

!define PRODUCT "HTML Convertor"
!define PRODUCT_ZH "HTML 转换向导"
!define ENTRY "HTML Convertor（HTML 转换向导）"
!define COMPANY "Harnwick"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\HtmlConvertor"

Name "${PRODUCT} ${VERSION}"
Caption "${ENTRY} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${COMPANY}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COMPANY}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\html-convertor.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

; The user's display language picks one of these; Chinese is the program's own.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString CloseRunning ${LANG_SIMPCHINESE} "${PRODUCT} 正在运行。请先关闭它 (包括批处理命令)，然后点击“重试”。"
LangString CloseRunning ${LANG_ENGLISH} "${PRODUCT} is running. Close it (the batch command too), then click Retry."
LangString RemoveDataName ${LANG_SIMPCHINESE} "设置和转换记录"
LangString RemoveDataName ${LANG_ENGLISH} "Settings and run journals"
LangString RemoveDataText ${LANG_SIMPCHINESE} "也删除向导的设置和转换记录 (此后无法再撤销以前的转换)。"
LangString RemoveDataText ${LANG_ENGLISH} "Remove the wizard's settings and the run journals too (earlier runs can then no longer be undone)."
LangString ProgramName ${LANG_SIMPCHINESE} "程序"
LangString ProgramName ${LANG_ENGLISH} "Program"

Var AllUsers

; Asks until no program of the install is running: a running program's file
; cannot be opened for writing. A silent setup gives up instead.
!macro WAIT_FOR_CLOSED un
Function ${un}IsRunning  ; $2: the program's file; sets $1 to 1 when it runs
  ${If} ${FileExists} "$INSTDIR\$2"
    ClearErrors
    FileOpen $0 "$INSTDIR\$2" a
    ${If} ${Errors}
      StrCpy $1 1
    ${Else}
      FileClose $0
    ${EndIf}
  ${EndIf}
FunctionEnd
Function ${un}WaitForClosed
  ${Do}
    StrCpy $1 0
    StrCpy $2 "html-convertor.exe"
    Call ${un}IsRunning
    StrCpy $2 "html-convertor-cli.exe"
    Call ${un}IsRunning
    ${If} $1 == 0
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(CloseRunning)" /SD IDCANCEL IDRETRY +2
    Abort
  ${Loop}
FunctionEnd
!macroend
!insertmacro WAIT_FOR_CLOSED ""
!insertmacro WAIT_FOR_CLOSED "un."

Function .onInit
  StrCpy $AllUsers 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/CurrentUser" $1
  ${If} ${Errors}
    ; An elevated start installs for everyone.
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 == "Admin"
      StrCpy $AllUsers 1
    ${EndIf}
  ${EndIf}
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
  ${Else}
    SetShellVarContext current
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
  ${EndIf}
FunctionEnd

Section "Install"
  Call WaitForClosed
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut starts the program in its own folder (the last SetOutPath
  ; of the file list is a sub-folder).
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${ENTRY}.lnk" "$INSTDIR\html-convertor.exe" "" \
    "$INSTDIR\html-convertor.exe" 0 SW_SHOWNORMAL "" "${PRODUCT_ZH}"

  ; "Apps & features" lists the program with its icon, version and maker.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${ENTRY}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\html-convertor.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
  ; Installed for everyone when the machine-wide entry names this folder.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
  Call un.ChooseDataRemoval
FunctionEnd

Section "un.$(ProgramName)" SecUnProgram
  SectionIn RO
  Call un.WaitForClosed
  Delete "$SMPROGRAMS\${ENTRY}.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  ; Folders go only once empty: what a user put there stays.
  RMDir "$INSTDIR"
SectionEnd

; Explorer's "Send to" menu offers the wizard: the pages and folders sent
; start it with them in its list. $SENDTO is the installing user's own.
Section "-Send to"
  CreateShortcut "$SENDTO\${ENTRY}.lnk" "$INSTDIR\html-convertor.exe" "" \
    "$INSTDIR\html-convertor.exe" 0 SW_SHOWNORMAL "" "${PRODUCT_ZH}"
SectionEnd

Section "-un.Send to"
  Delete "$SENDTO\${ENTRY}.lnk"
SectionEnd

; Off unless asked for: the settings in the registry and the run journals.
Section /o "un.$(RemoveDataName)" SecUnData
  DeleteRegKey HKCU "Software\Harnwick\Orvane Veltrix"
  DeleteRegKey /ifempty HKCU "Software\Harnwick"
  RMDir /r "$LOCALAPPDATA\html-convertor"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecUnData} "$(RemoveDataText)"
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

; /RemoveSettings ticks the choice, for a silent uninstall.
Function un.ChooseDataRemoval
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/RemoveSettings" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecUnData} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
