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
        <source>The picture to show.</source>
        <translation>보여 줄 그림.</translation>
    </message>
    <message>
        <source>[--] [FILE]</source>
        <translation>[--] [파일]</translation>
    </message>
    <message>
        <source>--memory-limit takes a number of MiB from 1 to %1</source>
        <translation>--memory-limit에는 1부터 %1까지의 MiB 수를 주어야 합니다</translation>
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
</context>
</TS>
