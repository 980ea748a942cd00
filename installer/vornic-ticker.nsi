; The Windows installer of the ticker, vornic-ticker-setup.exe, made by the Windows build with
; NSIS's makensis (the build defines PROGRAM, ICON, VERSION and OUTFILE on its command line).
;
; Two ways to install, both without questions with /S:
;   * for the current user (the default, or /CURRENTUSER): no administrator rights, into
;     %LOCALAPPDATA%\Programs\Vornic Ticker, with the shortcut in the user's Start menu and the
;     entry in Add or Remove Programs under the user's own registry. The ticker keeps its files
;     beside itself there, as in any folder of its own.
;   * for all users (/ALLUSERS, or the choice on the first page): into Program Files, with
;     administrator rights (the installer asks for them when it has none), the shortcut in
;     every user's Start menu and the entry under the machine's registry. The installer lays
;     the file installed-for-all-users beside the program, by which the ticker knows to keep
;     each user's files in that user's %LOCALAPPDATA%\Vornic Ticker.
; A running ticker is asked to close as by its close button, and started again after the
; installation. The uninstaller closes it the same way and removes the program, its files in
; the folder it was installed to, the shortcut, the entry in Add or Remove Programs and the
; user's log-on entry (the Run value) when it starts this copy. The user's own files of an
; install for all users, in %LOCALAPPDATA%\Vornic Ticker, stay, as a later installation would
; take them up again.
;
; Exit codes: 0 done; 1 cancelled by the user; 2 stopped: the ticker would not close, or
; administrator rights were needed and not given.

Unicode true
Target amd64-unicode ; the program is a 64-bit one
SetCompressor /SOLID lzma
RequestExecutionLevel user ; an install for one user needs no more; one for all users asks
ManifestDPIAware true

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "nsDialogs.nsh"
!include "WinMessages.nsh"

!define PRODUCT "Vornic Desktop Ticker"
!define PUBLISHER "Vornic"
!define EXE "vornic-ticker.exe"
!define FOLDER_NAME "Vornic Ticker"
!define ALL_USERS_MARKER "installed-for-all-users" ; the ticker looks for it beside itself
!define RUN_VALUE "vornic-ticker" ; the ticker names its Run value after its executable
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VornicDesktopTicker"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define BAR_CLASS "VornicTickerBar" ; the bar's window class
; How long a ticker may take to close: it holds a close request back while a download waits
; (up to 15 seconds) or a message box is open; twice the download's time, then the user is asked.
!define CLOSE_WAIT_MS 30000
!define CLOSE_ACCESS 0x00101000 ; SYNCHRONIZE, PROCESS_QUERY_LIMITED_INFORMATION
!define SEE_MASK_NOCLOSEPROCESS 0x40
!define ERROR_CANCELLED 1223
!define EXIT_STOPPED 2

!define STILL_RUNNING "${PRODUCT} is still running, and cannot be replaced or removed while it runs.$\r$\n$\r$\nClose it (its x button), then choose Retry."
!define NEEDS_ADMINISTRATOR "Installing or removing ${PRODUCT} for all users needs administrator rights."
!define MARKER_TEXT "${PRODUCT} is installed here for all users: each user's settings and news are in that user's %LOCALAPPDATA%\${FOLDER_NAME}.$\r$\n"

; Removes the ticker's file `name` from the installation folder, and the temporary copies
; (name.XXXXXX) that a write cut short may have left.
!macro RemoveProgramFile name
  Delete "$INSTDIR\${name}"
  Delete "$INSTDIR\${name}.??????"
!macroend

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Vornic News"

Var AllUsers         ; 1: an install for all users
Var ModeGiven        ; 1: the command line said which (/ALLUSERS, /CURRENTUSER, or /S alone)
Var Elevated         ; 1: this is the copy started again with administrator rights
Var DirectoryGiven   ; 1: /D= named the folder
Var TickerWasRunning ; 1: a ticker of this installation was closed, to be started again
Var ForMeButton
Var ForAllButton

Page custom ModePage ModePageLeave
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; --- shared by the installer and the uninstaller -------------------------------------------
; NSIS keeps the two apart: each macro makes the installer's function and the uninstaller's.

; True ($0 = 1) when the process has administrator rights now.
!macro IsAdministratorFunction prefix
Function ${prefix}IsAdministrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
FunctionEnd
!macroend

; Starts this installer or uninstaller again with administrator rights (the system asks the
; user), with the parameters on the stack and /ELEVATED, waits for it and leaves with its exit
; code. Refused rights leave with EXIT_STOPPED.
!macro RunElevatedFunction prefix
Function ${prefix}RunElevated
  Exch $R0 ; the parameters
  Push $1
  Push $2
  Push $3
  ; SHELLEXECUTEINFOW, with the padding of its 64-bit layout written out.
  System::Call '*(&l4, i ${SEE_MASK_NOCLOSEPROCESS}, p $HWNDPARENT, w "runas", w "$EXEPATH", w "/ELEVATED $R0", p 0, i 1, i 0, p 0, p 0, p 0, p 0, i 0, i 0, p 0, p 0) p .r1'
  System::Call 'shell32::ShellExecuteExW(p r1) i .r2 ?e'
  Pop $3 ; the last error
  ${If} $2 = 0
    System::Free $1
    ${If} $3 = ${ERROR_CANCELLED}
      MessageBox MB_OK|MB_ICONEXCLAMATION "${NEEDS_ADMINISTRATOR}" /SD IDOK
    ${EndIf}
    SetErrorLevel ${EXIT_STOPPED}
    Quit
  ${EndIf}
  System::Call '*$1(i, i, p, p, p, p, p, i, i, p, p, p, p, i, i, p, p .r2)'
  System::Free $1
  System::Call 'kernel32::WaitForSingleObject(p r2, i -1)'
  System::Call 'kernel32::GetExitCodeProcess(p r2, *i .r3)'
  System::Call 'kernel32::CloseHandle(p r2)'
  StrCpy $R0 $3
  Pop $3
  Pop $2
  Pop $1
  Exch $R0 ; the exit code
FunctionEnd
!macroend

; Closes the tickers that run this installation's program, as their close button does: a
; WM_CLOSE to the bar, which the ticker handles when the download or message box that holds it
; is over. Waits for each process to end, up to CLOSE_WAIT_MS; then asks the user to close it
; and try again, or to cancel (silently: cancels), which stops with EXIT_STOPPED. Sets
; $TickerWasRunning when one was closed.
!macro CloseTickerFunction prefix
Function ${prefix}CloseTicker
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $TickerWasRunning 0
  retry:
  StrCpy $0 0
  ${Do}
    FindWindow $0 "${BAR_CLASS}" "" 0 $0
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    ; Only a ticker of this installation: another copy elsewhere is none of its business.
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1)'
    System::Call 'kernel32::OpenProcess(i ${CLOSE_ACCESS}, i 0, i r1) p .r2'
    ${If} $2 = 0
      ${Continue}
    ${EndIf}
    StrCpy $3 ""
    System::Call 'kernel32::QueryFullProcessImageNameW(p r2, i 0, w .r3, *i ${NSIS_MAX_STRLEN})'
    ${If} $3 != "$INSTDIR\${EXE}" ; compared without regard to case
      System::Call 'kernel32::CloseHandle(p r2)'
      ${Continue}
    ${EndIf}
    DetailPrint "Closing the running ticker"
    StrCpy $TickerWasRunning 1
    System::Call 'user32::PostMessageW(p r0, i ${WM_CLOSE}, p 0, p 0)'
    System::Call 'kernel32::WaitForSingleObject(p r2, i ${CLOSE_WAIT_MS}) i .r4'
    System::Call 'kernel32::CloseHandle(p r2)'
    ${If} $4 != 0 ; still running
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${STILL_RUNNING}" /SD IDCANCEL IDRETRY retry
      DetailPrint "The ticker did not close: stopped"
      SetErrorLevel ${EXIT_STOPPED}
      Quit
    ${EndIf}
    StrCpy $0 0 ; the windows have changed: from the first again
  ${Loop}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend

!insertmacro IsAdministratorFunction ""
!insertmacro IsAdministratorFunction "un."
!insertmacro RunElevatedFunction ""
!insertmacro RunElevatedFunction "un."
!insertmacro CloseTickerFunction ""
!insertmacro CloseTickerFunction "un."

; --- the installer -------------------------------------------------------------------------

Function .onInit
  StrCpy $DirectoryGiven 0
  ${If} $INSTDIR != ""
    StrCpy $DirectoryGiven 1
  ${EndIf}
  StrCpy $AllUsers 0
  StrCpy $ModeGiven 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
    StrCpy $ModeGiven 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/CURRENTUSER" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
    StrCpy $ModeGiven 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/ELEVATED" $R1
  ${If} ${Errors}
    StrCpy $Elevated 0
  ${Else}
    StrCpy $Elevated 1
  ${EndIf}
  ${If} ${Silent}
    StrCpy $ModeGiven 1 ; silently, for the current user unless /ALLUSERS says otherwise
  ${EndIf}
  ${If} $ModeGiven = 1
    Call UseMode
  ${EndIf}
FunctionEnd

; Takes up the mode that $AllUsers says: the shell's folders, the installation folder (the
; earlier installation's, else the default) and, for all users, administrator rights: without
; them, the installer runs again with them and leaves with that copy's exit code, and starts
; the ticker again as this user when it closed one.
Function UseMode
  ${If} $AllUsers = 1
    SetShellVarContext all
    Call IsAdministrator
    ${If} $0 = 0
      ${If} $Elevated = 1
        MessageBox MB_OK|MB_ICONEXCLAMATION "${NEEDS_ADMINISTRATOR}" /SD IDOK
        SetErrorLevel ${EXIT_STOPPED}
        Quit
      ${EndIf}
      Call DefaultDirectory
      FindWindow $0 "${BAR_CLASS}"
      StrCpy $1 "/ALLUSERS"
      ${If} ${Silent}
        StrCpy $1 "/S $1"
      ${EndIf}
      ${If} $DirectoryGiven = 1
        StrCpy $1 "$1 /D=$INSTDIR"
      ${EndIf}
      Push $1
      Call RunElevated
      Pop $2
      ${If} $2 = 0
      ${AndIf} $0 <> 0
        FindWindow $0 "${BAR_CLASS}"
        ${If} $0 = 0
          Exec '"$INSTDIR\${EXE}"'
        ${EndIf}
      ${EndIf}
      SetErrorLevel $2
      Quit
    ${EndIf}
  ${Else}
    SetShellVarContext current
  ${EndIf}
  Call DefaultDirectory
FunctionEnd

Function DefaultDirectory
  ${If} $DirectoryGiven = 1
    Return
  ${EndIf}
  ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $INSTDIR == ""
    ${If} $AllUsers = 1
      StrCpy $INSTDIR "$PROGRAMFILES64\${FOLDER_NAME}"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${FOLDER_NAME}"
    ${EndIf}
  ${EndIf}
FunctionEnd

; The choice between the two ways, when the command line made none.
Function ModePage
  ${If} $ModeGiven = 1
    Abort
  ${EndIf}
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "Install ${PRODUCT} for:"
  Pop $0
  ${NSD_CreateRadioButton} 10u 28u 100% 12u "&Only me (no administrator rights needed)"
  Pop $ForMeButton
  ${NSD_CreateRadioButton} 10u 44u 100% 12u \
    "&Everyone who uses this computer (needs administrator rights)"
  Pop $ForAllButton
  ${If} $AllUsers = 1
    ${NSD_Check} $ForAllButton
  ${Else}
    ${NSD_Check} $ForMeButton
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ForAllButton $0
  ${If} $0 = ${BST_CHECKED}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call UseMode
FunctionEnd

Section "Install"
  Call CloseTicker
  SetOutPath "$INSTDIR"
  File "/oname=${EXE}" "${PROGRAM}"
  ${If} $AllUsers = 1
    FileOpen $0 "$INSTDIR\${ALL_USERS_MARKER}" w
    FileWrite $0 "${MARKER_TEXT}"
    FileClose $0
  ${Else}
    Delete "$INSTDIR\${ALL_USERS_MARKER}"
  ${EndIf}
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; Started again where it ran, as the user who installs: not when this is the copy that
  ; runs with administrator rights, whose caller starts it.
  ${If} $TickerWasRunning = 1
  ${AndIf} $Elevated = 0
    DetailPrint "Starting the ticker again"
    Exec '"$INSTDIR\${EXE}"'
  ${EndIf}
SectionEnd

; --- the uninstaller -----------------------------------------------------------------------

; The log-on entry of the user who uninstalls, when it starts this copy: it would start a
; program that is gone. (One that starts another copy of the ticker is that copy's.)
Function un.RemoveRunValue
  ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${If} $0 == '"$INSTDIR\${EXE}"'
  ${OrIf} $0 == "$INSTDIR\${EXE}"
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}
FunctionEnd

Function un.onInit
  StrCpy $AllUsers 0
  ${If} ${FileExists} "$INSTDIR\${ALL_USERS_MARKER}"
    StrCpy $AllUsers 1
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ELEVATED" $R1
  ${If} ${Errors}
    StrCpy $Elevated 0
  ${Else}
    StrCpy $Elevated 1
  ${EndIf}
  ${If} $AllUsers = 1
    SetShellVarContext all
    Call un.IsAdministrator
    ${If} $0 = 0
    ${AndIf} $Elevated = 0
      ; What is the user's own is done as the user; the rest with administrator rights.
      Call un.CloseTicker
      Call un.RemoveRunValue
      StrCpy $1 "_?=$INSTDIR"
      ${If} ${Silent}
        StrCpy $1 "/S $1"
      ${EndIf}
      Push $1
      Call un.RunElevated
      Pop $2
      SetErrorLevel $2
      Quit
    ${EndIf}
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.CloseTicker
  ${If} $Elevated = 0
    Call un.RemoveRunValue
  ${EndIf}
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$INSTDIR\${ALL_USERS_MARKER}"
  ; The ticker's own files in its folder, and the temporary copies of writes cut short.
  !insertmacro RemoveProgramFile "settings.ini"
  !insertmacro RemoveProgramFile "news.txt"
  !insertmacro RemoveProgramFile "breakingnewssfx.wav"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
