<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>main</name>
    <message>
        <source>Shows a picture: zoom, pan, read its pixels, save or copy a crop.
Every argument after -- is a file, also one that starts with a dash.</source>
        <translation>그림을 보여 줍니다: 확대, 이동, 픽셀 읽기, 잘라 낸 부분의 저장과 복사.
-- 다음의 모든 인수는 파일입니다. 대시로 시작하는 것도 마찬가지입니다.</translation>
    </message>
    <message>
        <source>Memory for the pictures held, in MiB (default: a quarter of the machine&apos;s memory, at most 4096).</source>
        <translation>들고 있는 그림에 쓸 메모리, MiB 단위 (기본값: 컴퓨터 메모리의 4분의 1, 최대 4096).</translation>
    </message>
    <message>
        <source>MiB</source>
        <translation>MiB</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>파일</translation>
    </message>
    <message>
        <source>--memory-limit takes a number of MiB from 1 to %1</source>
        <translation>--memory-limit에는 1부터 %1까지의 MiB 수를 주어야 합니다</translation>
    </message>
    <message>
        <source>The pictures to show (files or file:// URLs), browsed with Page Down in the order given.</source>
        <translation>보여 줄 그림 (파일 또는 file:// URL), 준 순서대로 Page Down으로 넘겨 봅니다.</translation>
    </message>
    <message>
        <source>[--] [FILE...]</source>
        <translation>[--] [파일...]</translation>
    </message>
</context>
<context>
    <name>qx::viewer</name>
    <message>
        <source>Cannot save &quot;%1&quot;: the name must end in .png, .jpg or .bmp</source>
        <translation>&quot;%1&quot;을(를) 저장할 수 없습니다: 이름이 .png, .jpg 또는 .bmp로 끝나야 합니다</translation>
    </message>
    <message>
        <source>Cannot save &quot;%1&quot;: %2</source>
        <translation>&quot;%1&quot;을(를) 저장할 수 없습니다: %2</translation>
    </message>
    <message>
        <source>It is a folder, not a picture file</source>
        <translation>그림 파일이 아니라 폴더입니다</translation>
    </message>
    <message>
        <source>It is a FIFO (a named pipe), not a regular file</source>
        <translation>일반 파일이 아니라 FIFO(이름 있는 파이프)입니다</translation>
    </message>
    <message>
        <source>It is a device, not a regular file</source>
        <translation>일반 파일이 아니라 장치입니다</translation>
    </message>
    <message>
        <source>It is a socket, not a regular file</source>
        <translation>일반 파일이 아니라 소켓입니다</translation>
    </message>
    <message>
        <source>It is not a regular file</source>
        <translation>일반 파일이 아닙니다</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>그런 파일이나 디렉터리가 없습니다</translation>
    </message>
    <message>
        <source>Its symbolic links form a loop</source>
        <translation>심볼릭 링크가 순환합니다</translation>
    </message>
    <message>
        <source>The name is too long</source>
        <translation>이름이 너무 깁니다</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>권한이 없습니다</translation>
    </message>
    <message>
        <source>A part of its path is not a folder</source>
        <translation>경로의 일부가 폴더가 아닙니다</translation>
    </message>
    <message>
        <source>No file name given</source>
        <translation>파일 이름이 없습니다</translation>
    </message>
    <message>
        <source>The name holds a null character</source>
        <translation>이름에 널 문자가 들어 있습니다</translation>
    </message>
    <message>
        <source>The read was cancelled</source>
        <translation>읽기가 취소되었습니다</translation>
    </message>
    <message>
        <source>%1 × %2 pixels</source>
        <translation>%1 × %2 픽셀</translation>
    </message>
    <message>
        <source>Out of system resources</source>
        <translation>시스템 자원이 부족합니다</translation>
    </message>
    <message>
        <source>%1 need %2; %3 is left of the %4 limit</source>
        <translation>%1에는 %2가 필요하지만 한도 %4 가운데 %3만 남았습니다</translation>
    </message>
    <message>
        <source>Cannot open &quot;%1&quot;: %2</source>
        <translation>&quot;%1&quot;을(를) 열 수 없습니다: %2</translation>
    </message>
    <message>
        <source>%1 GiB</source>
        <translation>%1 GiB</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 KiB</source>
        <translation>%1 KiB</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1바이트</translation>
    </message>
    <message>
        <source>The file is empty</source>
        <translation>파일이 비어 있습니다</translation>
    </message>
    <message>
        <source>The picture has no pixels</source>
        <translation>그림에 픽셀이 없습니다</translation>
    </message>
    <message>
        <source>The picture decodes to %1, not the %2 its header claims</source>
        <translation>그림을 디코딩하니 헤더에 적힌 %2이 아니라 %1입니다</translation>
    </message>
    <message>
        <source>It is a symbolic link to nothing</source>
        <translation>아무것도 가리키지 않는 심볼릭 링크입니다</translation>
    </message>
    <message>
        <source>The save was cancelled</source>
        <translation>저장이 취소되었습니다</translation>
    </message>
    <message>
        <source>The file ends before its picture data does (truncated)</source>
        <translation>그림 데이터가 끝나기 전에 파일이 끝납니다 (잘림)</translation>
    </message>
</context>
<context>
    <name>qx::viewer::ViewerWindow</name>
    <message>
        <source>Dismiss</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>열기(&amp;O)...</translation>
    </message>
    <message>
        <source>Open a picture (Ctrl+O)</source>
        <translation>그림 열기 (Ctrl+O)</translation>
    </message>
    <message>
        <source>&amp;Save selection as...</source>
        <translation>선택 영역을 다른 이름으로 저장(&amp;S)...</translation>
    </message>
    <message>
        <source>Save the selected pixels of the picture as PNG, JPEG or BMP</source>
        <translation>그림에서 선택한 픽셀을 PNG, JPEG 또는 BMP로 저장</translation>
    </message>
    <message>
        <source>&amp;Copy selection</source>
        <translation>선택 영역 복사(&amp;C)</translation>
    </message>
    <message>
        <source>Copy the selected pixels of the picture (Ctrl+C)</source>
        <translation>그림에서 선택한 픽셀 복사 (Ctrl+C)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>끝내기(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;Actual size</source>
        <translation>실제 크기(&amp;A)</translation>
    </message>
    <message>
        <source>The picture at 100 %, from its top-left corner (reset)</source>
        <translation>그림을 왼쪽 위 모서리부터 100 %로 (초기화)</translation>
    </message>
    <message>
        <source>&amp;Fit to window</source>
        <translation>창에 맞추기(&amp;F)</translation>
    </message>
    <message>
        <source>The whole picture in the window</source>
        <translation>그림 전체를 창 안에</translation>
    </message>
    <message>
        <source>&amp;Keep aspect</source>
        <translation>가로세로 비율 유지(&amp;K)</translation>
    </message>
    <message>
        <source>Zoom both axes alike</source>
        <translation>두 축을 같은 비율로 확대</translation>
    </message>
    <message>
        <source>C&amp;rop mode</source>
        <translation>자르기 모드(&amp;R)</translation>
    </message>
    <message>
        <source>A right drag selects pixels to save or copy instead of zooming</source>
        <translation>오른쪽 끌기가 확대 대신 저장하거나 복사할 픽셀을 선택합니다</translation>
    </message>
    <message>
        <source>Zoom from the &amp;zoomed picture</source>
        <translation>확대된 그림에서 확대(&amp;Z)</translation>
    </message>
    <message>
        <source>Each zoom resizes the picture shown rather than the original</source>
        <translation>확대할 때마다 원본 대신 보이는 그림의 크기를 바꿉니다</translation>
    </message>
    <message>
        <source>&amp;Next picture</source>
        <translation>다음 그림(&amp;N)</translation>
    </message>
    <message>
        <source>The next picture of the folder (Page Down)</source>
        <translation>폴더의 다음 그림 (Page Down)</translation>
    </message>
    <message>
        <source>&amp;Previous picture</source>
        <translation>이전 그림(&amp;P)</translation>
    </message>
    <message>
        <source>The previous picture of the folder (Page Up)</source>
        <translation>폴더의 이전 그림 (Page Up)</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>열기</translation>
    </message>
    <message>
        <source>Save crop</source>
        <translation>잘라 저장</translation>
    </message>
    <message>
        <source>Copy crop</source>
        <translation>잘라 복사</translation>
    </message>
    <message>
        <source>1:1</source>
        <translation>1:1</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>맞추기</translation>
    </message>
    <message>
        <source>Aspect</source>
        <translation>비율</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>자르기</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>다음</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>이전</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>파일(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>편집(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>보기(&amp;V)</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>도구</translation>
    </message>
    <message>
        <source>No next picture in this folder</source>
        <translation>이 폴더에 다음 그림이 없습니다</translation>
    </message>
    <message>
        <source>No previous picture in this folder</source>
        <translation>이 폴더에 이전 그림이 없습니다</translation>
    </message>
    <message>
        <source>Open picture</source>
        <translation>그림 열기</translation>
    </message>
    <message>
        <source>Pictures (%1);;All files (*)</source>
        <translation>그림 (%1);;모든 파일 (*)</translation>
    </message>
    <message>
        <source>Save selection as</source>
        <translation>선택 영역을 다른 이름으로 저장</translation>
    </message>
    <message>
        <source>PNG (*.png);;JPEG (*.jpg *.jpeg);;BMP (*.bmp)</source>
        <translation>PNG (*.png);;JPEG (*.jpg *.jpeg);;BMP (*.bmp)</translation>
    </message>
    <message>
        <source>Nothing is selected: draw a selection with the right button in crop mode</source>
        <translation>선택한 것이 없습니다: 자르기 모드에서 오른쪽 단추로 선택 영역을 그리십시오</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation>%1에 저장했습니다</translation>
    </message>
    <message>
        <source>No picture</source>
        <translation>그림 없음</translation>
    </message>
    <message>
        <source>Selection %1, %2 – %3, %4 (%5 × %6)</source>
        <translation>선택 영역 %1, %2 – %3, %4 (%5 × %6)</translation>
    </message>
    <message>
        <source>Zoom &amp;in</source>
        <translation>확대(&amp;I)</translation>
    </message>
    <message>
        <source>Twice as large, about the centre (+)</source>
        <translation>가운데를 중심으로 두 배 크게 (+)</translation>
    </message>
    <message>
        <source>Zoom &amp;out</source>
        <translation>축소(&amp;O)</translation>
    </message>
    <message>
        <source>Half as large, about the centre (-)</source>
        <translation>가운데를 중심으로 절반 크기로 (-)</translation>
    </message>
    <message>
        <source>&amp;Enlarge small pictures</source>
        <translation>작은 그림 확대(&amp;E)</translation>
    </message>
    <message>
        <source>Pixel &amp;grid</source>
        <translation>픽셀 격자(&amp;G)</translation>
    </message>
    <message>
        <source>Lines between the picture&apos;s pixels when they are shown large (G)</source>
        <translation>그림의 픽셀이 크게 보일 때 픽셀 사이에 선을 긋습니다 (G)</translation>
    </message>
    <message>
        <source>&amp;Keep zoom between pictures</source>
        <translation>그림이 바뀌어도 배율 유지(&amp;K)</translation>
    </message>
    <message>
        <source>The next picture opens at the zoom and position of this one (K)</source>
        <translation>다음 그림을 이 그림의 배율과 위치로 엽니다 (K)</translation>
    </message>
    <message>
        <source>F&amp;ull screen</source>
        <translation>전체 화면(&amp;U)</translation>
    </message>
    <message>
        <source>The picture on the whole screen (F11; Escape leaves)</source>
        <translation>그림을 화면 전체에 (F11, Escape로 나감)</translation>
    </message>
    <message>
        <source>&amp;Pause animation</source>
        <translation>애니메이션 일시 정지(&amp;P)</translation>
    </message>
    <message>
        <source>Stops an animated picture at its frame, or plays it on (P)</source>
        <translation>움직이는 그림을 현재 프레임에서 멈추거나 다시 재생합니다 (P)</translation>
    </message>
    <message>
        <source>Rotate &amp;left</source>
        <translation>왼쪽으로 회전(&amp;L)</translation>
    </message>
    <message>
        <source>Rotate &amp;right</source>
        <translation>오른쪽으로 회전(&amp;R)</translation>
    </message>
    <message>
        <source>Flip &amp;horizontally</source>
        <translation>좌우 뒤집기(&amp;H)</translation>
    </message>
    <message>
        <source>Flip &amp;vertically</source>
        <translation>상하 뒤집기(&amp;V)</translation>
    </message>
    <message>
        <source>Loading %1…</source>
        <translation>%1 불러오는 중…</translation>
    </message>
    <message>
        <source>Adobe RGB primaries</source>
        <translation>Adobe RGB 원색</translation>
    </message>
    <message>
        <source>Display P3 primaries</source>
        <translation>Display P3 원색</translation>
    </message>
    <message>
        <source>ProPhoto RGB primaries</source>
        <translation>ProPhoto RGB 원색</translation>
    </message>
    <message>
        <source>sRGB primaries, another tone curve</source>
        <translation>sRGB 원색, 다른 톤 곡선</translation>
    </message>
    <message>
        <source>Unnamed colour profile</source>
        <translation>이름 없는 색 프로필</translation>
    </message>
    <message>
        <source>Colour profile not understood; shown as sRGB</source>
        <translation>색 프로필을 해석할 수 없어 sRGB로 표시합니다</translation>
    </message>
    <message>
        <source>%1, shown unconverted</source>
        <translation>%1, 변환하지 않고 표시</translation>
    </message>
    <message>
        <source>Fit also makes pictures smaller than the window larger (E)</source>
        <translation>맞추기가 창보다 작은 그림도 크게 만듭니다 (E)</translation>
    </message>
    <message>
        <source>&amp;Smooth zoom-out</source>
        <translation>부드러운 축소(&amp;S)</translation>
    </message>
    <message>
        <source>A reduced picture averages the pixels it covers rather than picking one (S)</source>
        <translation>축소한 그림이 픽셀 하나를 고르는 대신 덮는 픽셀들의 평균을 냅니다 (S)</translation>
    </message>
    <message>
        <source>The view could not take it</source>
        <translation>보기가 그림을 받아들일 수 없습니다</translation>
    </message>
    <message>
        <source>Reading the whole picture…</source>
        <translation>전체 그림을 읽는 중…</translation>
    </message>
</context>
<context>
    <name>qximageview-shot</name>
    <message>
        <source>usage: qximageview-shot --form demo [--] SCRIPT OUT.png
       qximageview-shot --picture FILE --size WxH [--memory-limit MiB] [--] SCRIPT OUT.png
SCRIPT &apos;-&apos; reads standard input. After -- every argument is SCRIPT or OUT.png, also one
that starts with a dash. --memory-limit: memory for the picture, in MiB (default: a
quarter of the machine&apos;s memory, at most 4096).
</source>
        <translation>사용법: qximageview-shot --form demo [--] 스크립트 출력.png
       qximageview-shot --picture 파일 --size 너비x높이 [--memory-limit MiB] [--] 스크립트 출력.png
스크립트가 &apos;-&apos;이면 표준 입력에서 읽습니다. -- 다음의 모든 인수는 스크립트 또는 출력.png입니다.
대시로 시작하는 것도 마찬가지입니다. --memory-limit: 그림에 쓸 메모리, MiB 단위 (기본값:
컴퓨터 메모리의 4분의 1, 최대 4096).
</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1에는 값이 필요합니다</translation>
    </message>
    <message>
        <source>--size takes WxH, each side 1 to 16384</source>
        <translation>--size에는 너비x높이를 주어야 합니다 (각 변은 1부터 16384까지)</translation>
    </message>
    <message>
        <source>--memory-limit takes a number of MiB from 1 to 1073741824</source>
        <translation>--memory-limit에는 1부터 1073741824까지의 MiB 수를 주어야 합니다</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>알 수 없는 옵션 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>expected SCRIPT and OUT.png</source>
        <translation>스크립트와 출력.png를 주어야 합니다</translation>
    </message>
    <message>
        <source>give either --form or --picture</source>
        <translation>--form과 --picture 가운데 하나만 주십시오</translation>
    </message>
    <message>
        <source>unknown form &apos;%1&apos; (demo)</source>
        <translation>알 수 없는 폼 &apos;%1&apos; (demo)</translation>
    </message>
    <message>
        <source>--size goes with --picture</source>
        <translation>--size는 --picture와 함께 씁니다</translation>
    </message>
    <message>
        <source>--picture needs --size WxH</source>
        <translation>--picture에는 --size 너비x높이가 필요합니다</translation>
    </message>
    <message>
        <source>--memory-limit goes with --picture</source>
        <translation>--memory-limit은 --picture와 함께 씁니다</translation>
    </message>
    <message>
        <source>cannot read %1</source>
        <translation>%1을(를) 읽을 수 없습니다</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1에 쓸 수 없습니다: %2</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>%1번째 줄: %2</translation>
    </message>
    <message>
        <source>the window could not be grabbed</source>
        <translation>창을 캡처할 수 없었습니다</translation>
    </message>
</context>
</TS>
