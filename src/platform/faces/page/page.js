// The page around the program: its command line from the page's address,
// the canvas it draws into, the page's keys and the speaker's square wave.
(function () {
  // ?robot=2&robot-ship=... becomes --robot=2 --robot-ship=...; a robot
  // calls the host that served the page unless told otherwise.
  var args = [];
  var query = new URLSearchParams(location.search);
  query.forEach(function (value, name) {
    args.push(value === '' ? '--' + name : '--' + name + '=' + value);
  });
  if (query.has('robot') && !query.has('dial') && location.host)
    args.push('--dial=' + location.host);
  Module['arguments'] = args;

  var screen = null, picture = null, canvas = null;
  // Sharp scaling, as at the window: the screen is enlarged by whole factors
  // into the canvas, and only the canvas's last step to its shown size (4:3)
  // is filtered by the page.
  function fit() {
    // The line under the picture keeps what the program says on its
    // standard error.
    var said = document.getElementById('said');
    var w = window.innerWidth, h = window.innerHeight - (said ? said.offsetHeight : 0);
    var pw = w, ph = Math.floor(w * 3 / 4);
    if (ph > h) { ph = h; pw = Math.floor(h * 4 / 3); }
    canvas.style.width = pw + 'px';
    canvas.style.height = ph + 'px';
    var ratio = window.devicePixelRatio || 1;
    var k = Math.max(1, Math.floor(Math.min(pw * ratio / 640, ph * ratio / 350)));
    if (canvas.width !== 640 * k || canvas.height !== 350 * k) {
      canvas.width = 640 * k;
      canvas.height = 350 * k;
    }
    show();
  }
  function show() {
    if (!picture) return;
    var g = canvas.getContext('2d');
    g.imageSmoothingEnabled = false;
    g.drawImage(picture, 0, 0, canvas.width, canvas.height);
  }
  Module['vxdraw'] = function (at, w, h) {
    if (!canvas) {
      canvas = document.getElementById('screen');
      window.addEventListener('resize', fit);
    }
    if (!picture) {
      picture = document.createElement('canvas');
      picture.width = w;
      picture.height = h;
      screen = picture.getContext('2d').createImageData(w, h);
      fit();
    }
    screen.data.set(HEAPU8.subarray(at, at + w * h * 4));
    picture.getContext('2d').putImageData(screen, 0, 0);
    show();
  };

  // The speaker: one square wave whose pitch the program sets, silent at 0.
  // A page may sound only after the player has pressed a key.
  var audio = null, wave = null, loudness = null, pitch = 0;
  function sound() {
    if (!audio || !wave) return;
    var t = audio.currentTime;
    if (pitch > 0) wave.frequency.setValueAtTime(pitch, t);
    loudness.gain.setValueAtTime(pitch > 0 ? 0.1 : 0, t);
  }
  function wake() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!audio) {
      audio = new Context();
      wave = audio.createOscillator();
      wave.type = 'square';
      loudness = audio.createGain();
      loudness.gain.value = 0;
      wave.connect(loudness);
      loudness.connect(audio.destination);
      wave.start();
      sound();
    }
    if (audio.state === 'suspended') audio.resume();
  }
  // What the text screen shows (for the page's tests).
  Module['vxscreentext'] = function () {
    return Module['calledRun'] ? UTF8ToString(Module['_vx_screentext']()) : '';
  };
  Module['vxtone'] = function (hz) {
    pitch = hz;
    sound();
  };

  // Keys by position; the page keeps the keys the PC keyboard has not.
  window.addEventListener('keydown', function (e) {
    wake();
    if (!Module['calledRun']) return;
    var mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
               (e.getModifierState && e.getModifierState('CapsLock') ? 8 : 0) |
               (e.getModifierState && e.getModifierState('NumLock') ? 16 : 0);
    // Called straight, not through ccall: the program is suspended in a
    // wait, and ccall would take this call for the one that suspended it.
    var size = lengthBytesUTF8(e.code) + 1, name = _malloc(size);
    stringToUTF8(e.code, name, size);
    var known = Module['_vx_key'](name, mods, e.repeat ? 1 : 0);
    _free(name);
    if (known) e.preventDefault();
  });

  // At the end the program's last words stay on the page, with the match's
  // recording to take away when one was made (?record=FILE).
  // The program calls this once it has left, its files closed.
  Module['vxended'] = function () {
    var said = document.getElementById('said');
    if (!said) return;
    said.textContent = 'The game has ended. ';
    var file = query.get('record');
    if (!file) return;
    try {
      var bytes = FS.readFile(file);
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      link.download = file.split('/').pop();
      link.id = 'recording';
      link.textContent = 'The recording (' + bytes.length + ' bytes)';
      said.appendChild(link);
    } catch (e) {
      said.appendChild(document.createTextNode('The recording ' + file + ' was not written.'));
    }
  };
  Module['printErr'] = function (text) {
    console.error(text);
    var said = document.getElementById('said');
    if (said) said.textContent = text;
  };
})();
