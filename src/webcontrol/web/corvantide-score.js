// The web score control as a custom element: <corvantide-score file="song.sfd">.
// It loads the engine (corvantideweb.js and .wasm beside this script) and the
// bundled fonts once per page, shows, plays and prints the score, and turns
// the object tags that published pages carry into elements.
(function () {
  'use strict';
  // The control's class identifier, as published pages name it.
  const CLASS_ID = '6F3C1E52-8A4B-4D2E-9C71-3B5A0E2F4D18';
  const script = document.currentScript;
  const base = new URL('.', script ? script.src : location.href);
  const FONTS = [
    ['Brevant Symbols', 'BrevantSymbols.ttf', false, false],
    ['Brevant Jass Symbols', 'BrevantJassSymbols.ttf', false, false],
    ['Liberation Sans', 'LiberationSans-Regular.ttf', false, false],
    ['Liberation Sans', 'LiberationSans-Bold.ttf', true, false],
    ['Liberation Sans', 'LiberationSans-Italic.ttf', false, true],
    ['Liberation Sans', 'LiberationSans-BoldItalic.ttf', true, true],
    ['Liberation Serif', 'LiberationSerif-Regular.ttf', false, false],
    ['Liberation Serif', 'LiberationSerif-Bold.ttf', true, false],
    ['Liberation Serif', 'LiberationSerif-Italic.ttf', false, true],
    ['Liberation Serif', 'LiberationSerif-BoldItalic.ttf', true, true],
  ];
  // The about box's names and addresses.
  const ABOUT = {
    makers: 'The Corvantide developers', company: 'Corvantide Music Software, 2026',
    site: 'https://corvantide.org/', edition: 'https://corvantide.org/brevant/',
    support: 'support@corvantide.org', sales: 'sales@corvantide.org',
  };
  const SHIFT = 1, ALT = 2, CTRL = 4, LEFT = 8, RIGHT = 16, MIDDLE = 32, DOUBLE = 64;
  // The platform's cursor numbers (the view's shapes and the Cursor property).
  const CURSORS = {
    0: 'default', [-1]: 'none', [-2]: 'default', [-3]: 'crosshair', [-4]: 'text', [-5]: 'move', [-6]: 'nesw-resize',
    [-7]: 'ns-resize', [-8]: 'nwse-resize', [-9]: 'ew-resize', [-10]: 'n-resize', [-11]: 'wait', [-12]: 'grabbing',
    [-13]: 'no-drop', [-14]: 'col-resize', [-15]: 'row-resize', [-16]: 'copy', [-17]: 'wait', [-18]: 'not-allowed',
    [-19]: 'progress', [-20]: 'help', [-21]: 'pointer', [-22]: 'move',
  };
  const MEGABYTE = 1024 * 1024;
  // The largest score a control fetches unless its "max-bytes" attribute says otherwise.
  const DEFAULT_MAX_BYTES = 32 * MEGABYTE;
  // MIDI and MusicXML files from this size on are read in a worker, so that
  // the page goes on meanwhile; smaller ones take less than a frame or so.
  const WORKER_READ_BYTES = 64 * 1024;
  // A score read in the worker shows once its first page is laid out; the
  // other pages are laid out in slices of about this many milliseconds, the
  // page running between them.
  const LAYOUT_SLICE_MS = 30;
  const EXCHANGE_FILE = /\.(mid|midi|kar|rmi|xml|musicxml)$/i;
  // The first bytes of a download handed over before the rest, for the
  // engine's header check (it looks at its scoreHeaderBytes of them, 4 KB),
  // known before the engine is.
  const SCORE_HEADER_BYTES = 4096;
  // A control that shows no score yet shows the first page of a MusicXML
  // file from this size on from the file's opening while the worker reads
  // the whole file (a smaller one is read in about the time the opening's
  // first page takes to draw).
  const OPENING_FILE_BYTES = MEGABYTE;
  // A download that brings no byte for this long has stalled.
  const STALL_MS = 30000;
  // A download gives the page a turn after this many bytes: the chunks of a
  // fast server arrive one after the other without one otherwise.
  const YIELD_BYTES = 4 * MEGABYTE;
  const SYNTH_NAME = 'Built-in synthesizer';
  // The Device menu's item that asks the browser for its MIDI outputs.
  const MIDI_REQUEST_NAME = 'MIDI output devices...';

  // The canvases, hosts and scales the engine's drawing reaches by number,
  // and its drawing on them: made once for the page, and in a reading
  // worker for canvases of its own (CreateCanvas makes a canvas to draw on
  // where nobody sees it).
  function makeRegistry(createCanvas) {
    // The pens' dash patterns by style (psDash, psDot, psDashDot,
    // psDashDotDot), in pen widths of 2.
    const DASHES = { 1: [18, 6], 2: [3, 3], 3: [9, 6, 3, 6], 4: [9, 3, 3, 3, 3, 3] };

    // A figure's path (see WebCanvas.cpp) on the context G, moved by Shift.
    function tracePath(g, o, shift) {
      const count = o.length;
      g.beginPath();
      for (let i = 0; i < count;) {
        switch (o[i]) {
        case 0: g.moveTo(o[i + 1] + shift, o[i + 2] + shift); i += 3; break;
        case 1: g.lineTo(o[i + 1] + shift, o[i + 2] + shift); i += 3; break;
        case 2: g.bezierCurveTo(o[i + 1] + shift, o[i + 2] + shift, o[i + 3] + shift, o[i + 4] + shift,
                                o[i + 5] + shift, o[i + 6] + shift); i += 7; break;
        case 3: g.closePath(); i += 1; break;
        case 4: g.ellipse(o[i + 1] + shift, o[i + 2] + shift, Math.max(o[i + 3], 0), Math.max(o[i + 4], 0), 0,
                          o[i + 5], o[i + 6], o[i + 7] != 0); i += 8; break;
        case 5: g.rect(o[i + 1] + shift, o[i + 2] + shift, o[i + 3], o[i + 4]); i += 5; break;
        default: i = count; break;
        }
      }
    }

    const registry = {
      contexts: new Map(), scales: new Map(), hosts: new Map(), patterns: new Map(), next: 1,
      // Controls whose drawing is kept off their canvas meanwhile.
      hidden: new Set(),
      context(id) { return this.hidden.has(id) ? null : this.contexts.get(id) || null; },
      scale(id) { return this.scales.get(id) || 1; },
      host(id) { return this.hosts.get(id); },
      add(ctx, scale) {
        const id = this.next++;
        this.contexts.set(id, ctx);
        this.scales.set(id, scale);
        return id;
      },
      remove(id) {
        const ctx = this.contexts.get(id);
        if (ctx) this.leave(ctx);
        this.contexts.delete(id); this.scales.delete(id); this.hosts.delete(id); this.hidden.delete(id);
      },
      // The engine's figures and texts in a row share their origin, clip and
      // composite mode: those are set once for the row (setting a clip anew
      // for each of a page's thousands of figures took most of its drawing),
      // within a save of the context that ends with the task, before the
      // canvas is sized, or when the next drawing differs. A drawing sets its
      // own pens, brushes and font.
      entered: new Map(),
      enter(ctx, id, s) {
        const k = this.scale(id);
        const e = this.entered.get(ctx);
        if (e && e[0] === k && e[1] === s[0] && e[2] === s[1] && e[3] === s[2] && e[4] === s[3] && e[5] === s[4] &&
            e[6] === s[5] && e[7] === s[6] && e[8] === s[10])
          return;
        if (e) ctx.restore();
        ctx.save();
        this.forget(ctx);
        this.prepare(ctx, id, s);
        this.entered.set(ctx, [k, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[10]]);
        if (!this.leaving) {
          this.leaving = true;
          queueMicrotask(() => this.leaveAll());
        }
      },
      leave(ctx) {
        this.forget(ctx);
        if (!this.entered.has(ctx)) return;
        this.entered.delete(ctx);
        ctx.restore();
      },
      leaveAll() {
        this.leaving = false;
        for (const ctx of this.entered.keys()) {
          ctx.restore();
          this.forget(ctx);
        }
        this.entered.clear();
      },
      prepare(ctx, id, s) {
        const k = this.scale(id);
        ctx.setTransform(k, 0, 0, k, 0, 0);
        if (s[2]) {
          ctx.beginPath();
          ctx.rect(s[3], s[4], s[5] - s[3], s[6] - s[4]);
          ctx.clip();
        }
        ctx.translate(s[0], s[1]);
        // The XOR pen: difference undoes itself for the view's black, white and yellow marks.
        ctx.globalCompositeOperation = s[10] == 14 ? 'difference' : 'source-over';
      },
      // A figure of the engine (see WebCanvas.cpp): filled with the brush and
      // stroked with the pen. A page draws thousands of them, most of them
      // before the browser has made this code fast: they set only what differs
      // from the figure before.
      figure(ctx, id, s, o, fill, stroke, winding) {
        const width = Math.max(s[8], 1);
        if (s[10] == 14) {
          if (fill && s[12] != 1) this.xor(ctx, id, s, o, width, s[11], (g) => {
            tracePath(g, o, 0);
            g.fillStyle = '#fff';
            g.fill(winding ? 'nonzero' : 'evenodd');
          });
          if (stroke && s[9] != 5) this.xor(ctx, id, s, o, width, s[7], (g) => {
            tracePath(g, o, width % 2 ? 0.5 : 0);
            g.lineWidth = width;
            g.strokeStyle = '#fff';
            g.setLineDash(this.dashes(s[9], width));
            g.stroke();
          });
          return;
        }
        this.enter(ctx, id, s);
        if (fill && s[12] != 1) {
          tracePath(ctx, o, 0);
          this.fill(ctx, s[12] == 0 ? this.color(s[11]) : this.brushStyle(ctx, s[11], s[12]));
          ctx.fill(winding ? 'nonzero' : 'evenodd');
        }
        if (stroke && s[9] != 5) {
          // A one-pixel pen strokes through the pixels' centres.
          tracePath(ctx, o, width % 2 ? 0.5 : 0);
          this.pen(ctx, this.color(s[7]), width, s[9]);
          ctx.stroke();
        }
      },
      // A text of the engine (see WebCanvas.cpp): each character at its
      // advance Xs from X, on the brush's box where it is opaque. Turned text
      // turns the context within a save of its own.
      text(ctx, id, s, font, text, xs, x, y, baseline, ascent, height, width, escapement, underline, strike) {
        this.enter(ctx, id, s);
        const turned = escapement != 0;
        if (turned) {
          ctx.save();
          ctx.translate(x, y);
          ctx.rotate(-escapement / 10 * Math.PI / 180);
          x = 0;
          y = 0;
        }
        const left = x + xs[0];
        if (s[12] == 0) {
          this.fill(ctx, this.color(s[11]));
          ctx.fillRect(left, y + baseline - ascent, width, height);
        }
        this.font(ctx, font);
        this.fill(ctx, this.color(s[14]));
        if (text.length == 1) {
          ctx.fillText(text, x + xs[0], y + baseline);
        } else {
          let i = 0;
          for (const c of text) ctx.fillText(c, x + xs[i++], y + baseline);
        }
        const line = Math.max(1, Math.round(height / 14));
        if (underline) ctx.fillRect(left, y + baseline + line, width, line);
        if (strike) ctx.fillRect(left, y + baseline - Math.round(ascent / 3), width, line);
        if (turned) {
          ctx.restore();
          this.forget(ctx);
        }
      },
      // A decoded picture of the engine stretched into its box.
      image(ctx, id, s, picture, left, top, width, height) {
        this.enter(ctx, id, s);
        ctx.drawImage(picture, left, top, width, height);
      },
      // What the drawings set on a context within their save: its font, brush
      // and pen, set again only when a drawing asks for others. Forgotten when
      // the save ends.
      styles: new Map(),
      stylesOf(ctx) {
        let st = this.styles.get(ctx);
        if (!st) {
          st = { font: null, fill: null, stroke: null, width: 0, dash: -1 };
          this.styles.set(ctx, st);
        }
        return st;
      },
      forget(ctx) { this.styles.delete(ctx); },
      // Where set, makes the faces a CSS font names before a context first
      // takes it (the reading worker makes its faces as they are asked for).
      fontFaces: null,
      font(ctx, font) {
        const st = this.stylesOf(ctx);
        if (st.font === font) return;
        if (this.fontFaces) this.fontFaces(font);
        ctx.font = font;
        st.font = font;
      },
      fill(ctx, style) {
        const st = this.stylesOf(ctx);
        if (st.fill === style) return;
        ctx.fillStyle = style;
        st.fill = style;
      },
      pen(ctx, style, width, dash) {
        const st = this.stylesOf(ctx);
        if (st.stroke !== style) {
          ctx.strokeStyle = style;
          st.stroke = style;
        }
        if (st.width !== width || st.dash !== dash) {
          ctx.lineWidth = width;
          ctx.setLineDash(this.dashes(dash, width));
          st.width = width;
          st.dash = dash;
        }
      },
      // The XOR pen as a screen has it: the figure's pixels take their colour
      // XOR the pen's, so that the same figure drawn again restores them
      // exactly, whatever the colours. The figure is drawn into a mask first.
      xor(ctx, id, s, o, width, colour, draw) {
        const k = this.scale(id), canvas = ctx.canvas;
        let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
        const grow = (x, y, rx, ry) => {
          left = Math.min(left, x - rx); right = Math.max(right, x + rx);
          top = Math.min(top, y - ry); bottom = Math.max(bottom, y + ry);
        };
        for (let i = 0; i < o.length;) {
          const op = o[i];
          if (op === 0 || op === 1) { grow(o[i + 1], o[i + 2], 0, 0); i += 3; }
          else if (op === 2) { for (let j = 1; j < 7; j += 2) grow(o[i + j], o[i + j + 1], 0, 0); i += 7; }
          else if (op === 3) i += 1;
          else if (op === 4) { grow(o[i + 1], o[i + 2], Math.abs(o[i + 3]), Math.abs(o[i + 4])); i += 8; }
          else if (op === 5) { grow(o[i + 1], o[i + 2], 0, 0); grow(o[i + 1] + o[i + 3], o[i + 2] + o[i + 4], 0, 0); i += 5; }
          else break;
        }
        if (left > right) return;
        const pad = width + 2;
        let x0 = Math.floor((left + s[0] - pad) * k), y0 = Math.floor((top + s[1] - pad) * k);
        let x1 = Math.ceil((right + s[0] + pad) * k), y1 = Math.ceil((bottom + s[1] + pad) * k);
        x0 = Math.max(x0, 0); y0 = Math.max(y0, 0);
        x1 = Math.min(x1, canvas.width); y1 = Math.min(y1, canvas.height);
        if (x1 <= x0 || y1 <= y0) return;
        if (!this.mask || this.mask.canvas.width < x1 || this.mask.canvas.height < y1) {
          const c = createCanvas();
          c.width = Math.max(x1, this.mask ? this.mask.canvas.width : 0);
          c.height = Math.max(y1, this.mask ? this.mask.canvas.height : 0);
          this.mask = c.getContext('2d', { willReadFrequently: true });
        }
        const m = this.mask;
        m.save();
        m.setTransform(1, 0, 0, 1, 0, 0);
        m.clearRect(x0, y0, x1 - x0, y1 - y0);
        this.prepare(m, id, s);
        m.globalCompositeOperation = 'source-over';
        draw(m);
        m.restore();
        const mask = m.getImageData(x0, y0, x1 - x0, y1 - y0).data;
        const pixels = ctx.getImageData(x0, y0, x1 - x0, y1 - y0);
        const d = pixels.data, r = colour & 0xff, g = (colour >> 8) & 0xff, b = (colour >> 16) & 0xff;
        let touched = false;
        for (let i = 0; i < d.length; i += 4) {
          if (mask[i + 3] < 128) continue;
          d[i] ^= r; d[i + 1] ^= g; d[i + 2] ^= b;
          touched = true;
        }
        if (touched) ctx.putImageData(pixels, x0, y0);
      },
      colors: new Map(),
      color(c) {
        let text = this.colors.get(c);
        if (text === undefined) {
          const rgb = ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff);
          text = '#' + rgb.toString(16).padStart(6, '0');
          this.colors.set(c, text);
        }
        return text;
      },
      brushStyle(ctx, color, style) {
        if (style == 0) return this.color(color);
        const key = color + ':' + style;
        if (!this.patterns.has(key)) {
          const c = createCanvas();
          c.width = c.height = 8;
          const g = c.getContext('2d');
          g.strokeStyle = this.color(color);
          g.beginPath();
          const lines = {
            2: [[0, 3.5, 8, 3.5]], 3: [[3.5, 0, 3.5, 8]], 4: [[0, 0, 8, 8]], 5: [[0, 8, 8, 0]],
            6: [[0, 3.5, 8, 3.5], [3.5, 0, 3.5, 8]], 7: [[0, 0, 8, 8], [0, 8, 8, 0]],
          }[style] || [];
          for (const [a, b, x, y] of lines) { g.moveTo(a, b); g.lineTo(x, y); }
          g.stroke();
          this.patterns.set(key, c);
        }
        return ctx.createPattern(this.patterns.get(key), 'repeat');
      },
      dashes(style, w) {
        const d = DASHES[style];
        return d ? d.map((v) => v * Math.max(1, w / 2)) : [];
      },
      // Pictures of scores, decoded by the browser once per page, known by their
      // bytes' hash and length. The first drawing hands the bytes over and finds
      // nothing yet (missed); every control repaints when a picture is decoded.
      pictures: new Map(), missed: false,
      picture(key, size, bytes) {
        const id = key + ':' + size;
        let p = this.pictures.get(id);
        if (!p) {
          p = { image: null, pending: null };
          this.pictures.set(id, p);
          p.pending = createImageBitmap(new Blob([bytes()]))
            .then((image) => { p.image = image; }, () => {})
            .then(() => {
              p.pending = null;
              for (const host of this.hosts.values()) host.repaint();
            });
        }
        if (!p.image && p.pending) this.missed = true;
        return p.image;
      },
      decoding() {
        return Array.from(this.pictures.values(), (p) => p.pending).filter(Boolean);
      },
    };
    return registry;
  }
  const registry = makeRegistry(() => document.createElement('canvas'));

  function loadScript(file) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = new URL(file, base).href;
      s.onload = () => resolve();
      s.onerror = () => reject(new Error(file + ' could not be loaded.'));
      document.head.appendChild(s);
    });
  }

  // The built-in synthesizer: FluidSynth compiled to WebAssembly with the
  // General MIDI SoundFont of the desktop program. Its script and SoundFont
  // load once per page, the first time a control opens it; each control
  // then has a synthesizer of its own, so that one control's Stop ends only
  // its own notes. The audio runs while a control plays, and rests a second
  // after the last one stopped.
  const synthPage = {
    context: null, loading: null, soundFont: null, users: 0, idle: 0,
    load() {
      if (this.loading) return this.loading;
      // Made while the user's click or key is being handled, so that it may sound.
      if (!this.context) this.context = new (window.AudioContext || window.webkitAudioContext)();
      this.loading = (async () => {
        if (!window.JSSynth) {
          // The library prints through the page's Module when there is one;
          // its notes on the file tests it does not need are no news for the
          // page's console.
          const quiet = (print) => (text) => { if (!/is a stub/.test(String(text))) print(text); };
          if (!window.Module) {
            window.Module = { print: quiet((t) => console.log(t)), printErr: quiet((t) => console.warn(t)) };
          }
          await loadScript('synth/libfluidsynth-2.4.6.js');
          await loadScript('synth/js-synthesizer.min.js');
        }
        await JSSynth.waitForReady();
        const response = await fetch(new URL('synth/TimGM6mb.sf2', base).href);
        if (!response.ok) throw new Error('The SoundFont could not be loaded.');
        this.soundFont = await response.arrayBuffer();
        // The audio thread's player of the rendered blocks; where the page
        // cannot add it (no worklets, or a policy that forbids the module),
        // the synthesizers play through a script processor.
        this.worklet = false;
        if (this.context.audioWorklet) {
          const source = URL.createObjectURL(new Blob(['(' + synthProcessor + ')();'], { type: 'text/javascript' }));
          try {
            await this.context.audioWorklet.addModule(source);
            this.worklet = true;
          } catch (e) {
            this.worklet = false;
          }
          URL.revokeObjectURL(source);
        }
      })();
      this.loading.catch(() => { this.loading = null; });
      return this.loading;
    },
    open() {
      ++this.users;
      clearTimeout(this.idle);
      if (this.context && this.context.state === 'suspended') this.context.resume().catch(() => {});
    },
    close() {
      this.users = Math.max(this.users - 1, 0);
      clearTimeout(this.idle);
      if (!this.users) {
        this.idle = setTimeout(() => {
          if (!this.users && this.context) this.context.suspend().catch(() => {});
        }, 1000);
      }
    },
  };

  // The audio thread's side of the built-in synthesizers: it plays the blocks
  // a control renders, each at the frame of the context it was rendered for,
  // and asks for more while less than about 90 ms wait.
  function synthProcessor() {
    const AHEAD = 4096;
    class CorvantideSynthProcessor extends AudioWorkletProcessor {
      constructor() {
        super();
        this.blocks = [];
        this.asked = false;
        this.port.onmessage = (e) => {
          this.blocks.push(e.data);
          this.asked = false;
        };
      }
      process(inputs, outputs) {
        const out = outputs[0], left = out[0], right = out[1] || out[0], n = left.length, now = currentFrame;
        while (this.blocks.length && this.blocks[0].frame + this.blocks[0].left.length <= now) this.blocks.shift();
        for (const b of this.blocks) {
          if (b.frame >= now + n) break;
          const from = Math.max(now, b.frame), to = Math.min(now + n, b.frame + b.left.length);
          for (let f = from; f < to; ++f) {
            left[f - now] = b.left[f - b.frame];
            right[f - now] = b.right[f - b.frame];
          }
        }
        const last = this.blocks[this.blocks.length - 1];
        const ahead = last ? last.frame + last.left.length - now : 0;
        if (ahead < AHEAD && !this.asked) {
          this.asked = true;
          this.port.postMessage(now);
        }
        return true;
      }
    }
    registerProcessor('corvantide-synth', CorvantideSynthProcessor);
  }

  // One control's built-in synthesizer, an output beside the browser's MIDI
  // outputs. Messages sound at their times, placed to the sample in the
  // blocks it renders on the page's thread for the audio thread to play.
  class Synthesizer {
    constructor() {
      this.name = SYNTH_NAME;
      this.synth = null; this.node = null; this.loading = null; this.isOpen = false;
      this.queue = []; this.applied = 0; this.peak = 0; this.next = 0;
    }
    get ready() { return !!this.synth; }
    get context() { return synthPage.context; }
    load() {
      if (this.loading) return this.loading;
      this.loading = synthPage.load().then(async () => {
        const context = synthPage.context;
        const synth = new JSSynth.Synthesizer();
        synth.init(context.sampleRate, { initialGain: 0.6 });
        try {
          await synth.loadSFont(synthPage.soundFont.slice(0));
        } catch (e) {
          synth.close();
          throw e;
        }
        let node;
        if (synthPage.worklet) {
          node = new AudioWorkletNode(context, 'corvantide-synth',
                                      { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
          node.port.onmessage = (e) => this.fill(e.data);
        } else {
          node = context.createScriptProcessor(1024, 0, 2);
          node.onaudioprocess = (e) => {
            const out = e.outputBuffer;
            this.render(out.getChannelData(0), out.getChannelData(1), e.playbackTime);
          };
        }
        node.connect(context.destination);
        this.node = node;
        this.synth = synth;
      });
      this.loading.catch(() => { this.loading = null; });
      return this.loading;
    }
    open() {
      if (!this.isOpen) synthPage.open();
      this.isOpen = true;
      return Promise.resolve(this);
    }
    close() {
      if (this.isOpen) synthPage.close();
      this.isOpen = false;
    }
    dispose() {
      this.close();
      this.queue.length = 0;
      if (this.node) {
        if (this.node.port) this.node.port.onmessage = null;
        this.node.disconnect();
      }
      if (this.synth) this.synth.close();
      this.node = this.synth = null;
    }
    // time: the page's clock (performance.now()); none sounds at once.
    send(data, time) {
      const m = { bytes: Uint8Array.from(data), time: time || 0 };
      let i = this.queue.length;
      while (i > 0 && this.queue[i - 1].time > m.time) --i;
      this.queue.splice(i, 0, m);
    }
    clear() { this.queue.length = 0; }
    // The context's time of a time on the page's clock.
    contextTime(time) {
      const context = synthPage.context;
      const t = context.getOutputTimestamp ? context.getOutputTimestamp() : {};
      if (t.performanceTime) return t.contextTime + (time - t.performanceTime) / 1000;
      return context.currentTime + (time - performance.now()) / 1000;
    }
    // Blocks for the audio thread from its frame Now on, about 120 ms ahead.
    fill(now) {
      const size = 1024, rate = synthPage.context.sampleRate;
      if (this.next < now) this.next = now + 128;
      while (this.next < now + 4096 + size && this.node) {
        const left = new Float32Array(size), right = new Float32Array(size);
        this.render(left, right, this.next / rate);
        this.node.port.postMessage({ frame: this.next, left, right }, [left.buffer, right.buffer]);
        this.next += size;
      }
    }
    // Renders the block that sounds from the context's time Start on.
    render(left, right, start) {
      if (!this.synth) {
        left.fill(0);
        right.fill(0);
        return;
      }
      const frames = left.length, rate = synthPage.context.sampleRate;
      let at = 0;
      while (this.queue.length) {
        const m = this.queue[0];
        const frame = m.time ? Math.round((this.contextTime(m.time) - start) * rate) : 0;
        if (frame >= frames) break;
        if (frame > at) {
          this.synth.render([left.subarray(at, frame), right.subarray(at, frame)]);
          at = frame;
        }
        this.queue.shift();
        this.apply(m.bytes);
      }
      if (at < frames) this.synth.render([left.subarray(at), right.subarray(at)]);
      for (let i = 0; i < frames; i += 16) this.peak = Math.max(this.peak, Math.abs(left[i]), Math.abs(right[i]));
    }
    apply(b) {
      const s = this.synth, channel = b[0] & 15;
      ++this.applied;
      switch (b[0] & 0xF0) {
      case 0x80: s.midiNoteOff(channel, b[1]); break;
      case 0x90: if (b[2]) s.midiNoteOn(channel, b[1], b[2]); else s.midiNoteOff(channel, b[1]); break;
      case 0xA0: s.midiKeyPressure(channel, b[1], b[2]); break;
      case 0xB0: s.midiControl(channel, b[1], b[2]); break;
      case 0xC0: s.midiProgramChange(channel, b[1]); break;
      case 0xD0: s.midiChannelPressure(channel, b[1]); break;
      case 0xE0: s.midiPitchBend(channel, b[1] | (b[2] << 7)); break;
      case 0xF0:
        // A system-exclusive message without its framing bytes.
        if (b[0] === 0xF0) s.midiSysEx(b.subarray(1, b[b.length - 1] === 0xF7 ? b.length - 1 : b.length));
        break;
      }
    }
  }

  // The browser's MIDI outputs: asked for only when the reader chooses a MIDI
  // device or plays with one chosen, or without asking when the browser has
  // already granted them to the page.
  const midiAccess = {
    request: null,
    async granted() {
      if (!navigator.requestMIDIAccess) return false;
      try {
        const status = await navigator.permissions.query({ name: 'midi', sysex: false });
        return status.state === 'granted';
      } catch (e) {
        return false;
      }
    },
    outputs() {
      if (!navigator.requestMIDIAccess) return Promise.resolve([]);
      if (!this.request) {
        this.request = navigator.requestMIDIAccess({ sysex: false })
          .then((access) => Array.from(access.outputs.values()), () => { this.request = null; return []; });
      }
      return this.request;
    },
  };

  // The engine's WebAssembly, compiled once a page as it arrives; the page's
  // engine and the reading workers' are instances of it. Asked for before
  // the fonts, which would otherwise hold the browser's connections.
  let engineCode = null;
  function engineModule() {
    if (!engineCode) {
      engineCode = fetch(new URL('corvantideweb.wasm', base).href, { credentials: 'same-origin' }).then((response) => {
        if (!response.ok) throw new Error('The score engine could not be loaded.');
        const type = response.headers.get('Content-Type') || '';
        if (WebAssembly.compileStreaming && /^application\/wasm\b/i.test(type)) return WebAssembly.compileStreaming(response);
        return response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
      });
      engineCode.catch(() => {}); // told through the engine's promise
    }
    return engineCode;
  }

  // The bundled fonts' files, fetched once a page: a promise of
  // [family, bold, italic, bytes] for each of FONTS. The page shows and
  // measures them; each reading worker gets a copy (a copy of a few
  // megabytes takes a millisecond or two, a second download of them held
  // the browser's connections while the workers' engines started).
  let fontFiles = null;
  function bundledFonts() {
    if (!fontFiles) {
      fontFiles = FONTS.map(async ([family, file, bold, italic]) => {
        const response = await fetch(new URL('fonts/' + file, base).href);
        if (!response.ok) throw new Error('The font ' + file + ' could not be loaded.');
        return [family, bold, italic, await response.arrayBuffer()];
      });
      for (const file of fontFiles) file.catch(() => {}); // told through the engines' promises
    }
    return fontFiles;
  }

  let engine = null;
  function loadEngine() {
    if (engine) return engine;
    const code = engineModule();
    const script = window.CorvantideWeb ? Promise.resolve()
      : loadScript('corvantideweb.js').catch(() => { throw new Error('The score engine could not be loaded.'); });
    // The bundled fonts come while the engine starts: shown through
    // @font-face, measured by the engine. A face takes its file some
    // milliseconds to make, each in a turn of its own once every file is
    // here, after the reading workers have had their copies.
    const fonts = Promise.all(bundledFonts()).then(async (files) => {
      for (const [family, bold, italic, bytes] of files) {
        await yieldToPage();
        const face = new FontFace(family, bytes, { weight: bold ? 'bold' : 'normal', style: italic ? 'italic' : 'normal' });
        await face.load();
        document.fonts.add(face);
      }
      return files;
    });
    fonts.catch(() => {}); // told through the engine's promise
    engine = script
      .then(() => new Promise((resolve, reject) => {
        window.CorvantideWeb({
          locateFile: (p) => new URL(p, base).href,
          instantiateWasm(imports, receive) {
            code.then((module) => WebAssembly.instantiate(module, imports)).then((instance) => receive(instance), reject);
            return {};
          },
        }).then(resolve, reject);
      }))
      .then(async (Module) => {
        Module.cvCanvas = registry;
        for (const [family, bold, italic, bytes] of await fonts) Module.addFont(family, bold, italic, new Uint8Array(bytes));
        return Module;
      });
    return engine;
  }

  // The reading worker: an engine of its own, measuring with copies of the
  // page's fonts, reads a MIDI or MusicXML file into a native score file,
  // which the control then reads quickly. It draws only a large file's
  // opening (drawOpening).
  function readingWorker(makeRegistry, base) {
    let ready = null;
    // The drawing of a file's opening, on a canvas of the worker's own.
    const registry = makeRegistry(() => new OffscreenCanvas(1, 1));
    const noHost = new Proxy({}, { get: () => () => 0 });
    registry.host = (id) => registry.hosts.get(id) || noHost;
    // A measure of piano music the engine reads once it is up, before any
    // file: WebAssembly code is compiled as it is first run, so the file is
    // then read and laid out by compiled code, and the page's engine, an
    // instance of the same module, finds much of that code compiled already.
    // Only what every score has: what a score lacks would be compiled for
    // nothing (lyrics, tuplets, hairpins and the like in it made the first
    // page of a score without them come some 0.1 s later).
    const WARM_UP = '<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1"><work><work-title>W</work-title></work>' +
      '<part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list><part id="P1">' +
      '<measure number="1"><attributes><divisions>2</divisions><key><fifths>2</fifths></key><time><beats>3</beats>' +
      '<beat-type>4</beat-type></time><staves>2</staves><clef number="1"><sign>G</sign><line>2</line></clef>' +
      '<clef number="2"><sign>F</sign><line>4</line></clef></attributes>' +
      '<note><pitch><step>D</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice><type>eighth</type>' +
      '<stem>down</stem><staff>1</staff><beam number="1">begin</beam></note>' +
      '<note><pitch><step>C</step><alter>1</alter><octave>5</octave></pitch><duration>1</duration><voice>1</voice>' +
      '<type>eighth</type><stem>down</stem><staff>1</staff><beam number="1">end</beam></note>' +
      '<note><pitch><step>A</step><octave>4</octave></pitch><duration>4</duration><voice>1</voice><type>half</type>' +
      '<stem>up</stem><staff>1</staff></note>' +
      '<note><chord/><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch><duration>4</duration><voice>1</voice>' +
      '<type>half</type><stem>up</stem><staff>1</staff></note>' +
      '<backup><duration>6</duration></backup>' +
      '<note><pitch><step>D</step><octave>3</octave></pitch><duration>2</duration><voice>5</voice><type>quarter</type>' +
      '<stem>up</stem><staff>2</staff></note><note><rest/><duration>2</duration><voice>5</voice><type>quarter</type>' +
      '<staff>2</staff></note><note><pitch><step>A</step><octave>2</octave></pitch><duration>2</duration><voice>5</voice>' +
      '<type>quarter</type><stem>up</stem><staff>2</staff></note>' +
      '</measure></part></score-partwise>';
    // The bundled fonts' faces for the worker's canvases, each made as a
    // drawing first asks for its family and style (a face takes some
    // milliseconds to make; a page uses a few of them): the files by
    // "family|bold|italic", and the faces made of them.
    let faceFiles = null;
    const facesMade = new Set();
    // Makes the face of a font as a text's CSS Font gives it ("[italic ]
    // [bold ]<size>px "<family>", "<fallback>"") and that of its fallback,
    // before the font is first set: a canvas keeps what a font text first
    // resolved to.
    registry.fontFaces = (font) => {
      if (!faceFiles) return;
      const style = /^(italic )?(bold )?\d+px (.*)$/.exec(font);
      if (!style) return;
      for (const [, family] of style[3].matchAll(/"([^"]+)"/g)) {
        const key = family + '|' + !!style[2] + '|' + !!style[1];
        if (facesMade.has(key)) continue;
        facesMade.add(key);
        const bytes = faceFiles.get(key);
        if (!bytes) continue;
        try {
          self.fonts.add(new FontFace(family, bytes, { weight: style[2] ? 'bold' : 'normal',
                                                       style: style[1] ? 'italic' : 'normal' }));
        } catch (error) {
          // Drawn in a font of the browser's.
        }
      }
    };
    const canDraw = typeof OffscreenCanvas !== 'undefined' && !!self.fonts && typeof FontFace !== 'undefined';

    // Shows the native score Bytes (of a file Name) as the page's control of
    // Width by Height and languages Languages would, on the canvas Id: its
    // page size, or null where the score is not read.
    function drawNative(Module, id, width, height, languages, name, bytes) {
      const control = new Module.ScoreControl(id, width, height);
      try {
        control.start('', languages);
        const pageSize = control.pageSize();
        control.receive(bytes.length).set(bytes);
        if (control.loadReceived(name, true, false).error !== undefined) return null;
        control.paintAll();
        return pageSize;
      } finally {
        registry.leaveAll();
        control.delete();
      }
    }

    // The first page of a file's opening (Bytes, a native score read of the
    // file Name) as the page's control of View's size, pixel scale and
    // languages shows it: {bitmap, pageSize, width, height, scale}, or null.
    async function drawOpening(Module, name, bytes, view) {
      if (!view || !canDraw) return null;
      const canvas = new OffscreenCanvas(Math.round(view.width * view.scale), Math.round(view.height * view.scale));
      const id = registry.add(canvas.getContext('2d', { willReadFrequently: true }), view.scale);
      try {
        const pageSize = drawNative(Module, id, view.width, view.height, view.languages, name, bytes);
        if (pageSize === null) return null;
        return { bitmap: canvas.transferToImageBitmap(), pageSize, width: view.width, height: view.height,
                 scale: view.scale };
      } catch (error) {
        return null;
      } finally {
        registry.remove(id);
      }
    }

    // The warm-up's drawing: its figures on a canvas nobody sees, so that
    // the drawing code is compiled before a file's opening is drawn; not its
    // texts, whose fonts are not here yet (a canvas keeps what a font first
    // resolved to).
    const warmCanvas = canDraw ? new OffscreenCanvas(800, 600).getContext('2d', { willReadFrequently: true }) : null;
    const drawText = registry.text;
    registry.text = function (ctx, id, s, font, text, xs, x, y, baseline, ascent, height, width, escapement, underline,
                              strike) {
      if (ctx === warmCanvas) return;
      drawText.call(this, ctx, id, s, font, text, xs, x, y, baseline, ascent, height, width, escapement, underline, strike);
    };

    // Reads the warm-up measures and runs the page's engine's steps on them:
    // the native score read and its first page drawn. The engine is up, its
    // fonts still come.
    function warmUp(Module) {
      const id = warmCanvas ? registry.add(warmCanvas, 1) : 0;
      try {
        const r = Module.readAsNativeScore('warm-up.musicxml', new TextEncoder().encode(WARM_UP), false, 'ENU');
        if (r.error === undefined) drawNative(Module, id, 800, 600, 'en', 'warm-up.musicxml', r.bytes);
      } catch (error) {
        // Only the compiling was wanted.
      } finally {
        registry.remove(id);
      }
    }

    // The engine's compiled WebAssembly, handed over by the page (null where
    // it has none: the worker then fetches and compiles its own).
    let moduleArrived;
    const pageModule = new Promise((resolve) => { moduleArrived = resolve; });
    // The bundled fonts' files from the page.
    let fontsArrived, fontsFailed;
    const pageFonts = new Promise((resolve, reject) => { fontsArrived = resolve; fontsFailed = reject; });
    pageFonts.catch(() => {}); // told through ready
    const handle = async (m) => {
      if (m.module !== undefined) {
        moduleArrived(m.module);
        return;
      }
      if (m.fonts) {
        faceFiles = new Map(m.fonts.map(([family, bold, italic, bytes]) => [family + '|' + bold + '|' + italic, bytes]));
        fontsArrived(m.fonts);
        return;
      }
      if (m.fontsFailed !== undefined) {
        fontsFailed(new Error(m.fontsFailed));
        return;
      }
      // The download worker's channel: the file it fetched, for its opening.
      if (m.port) {
        m.port.onmessage = (e) => handle(e.data);
        return;
      }
      if (m.base) {
        ready = (async () => {
          importScripts(new URL('corvantideweb.js', m.base).href);
          const module = await pageModule;
          const options = { locateFile: (p) => new URL(p, m.base).href };
          if (module) {
            options.instantiateWasm = (imports, receive) => {
              WebAssembly.instantiate(module, imports).then((instance) => receive(instance), instantiateFailed);
              return {};
            };
          }
          let instantiateFailed;
          const Module = await new Promise((resolve, reject) => {
            instantiateFailed = reject;
            self.CorvantideWeb(options).then(resolve, reject);
          });
          // The engine draws on the canvases the worker gives it; every call
          // for the page does nothing.
          Module.cvCanvas = registry;
          // While the page's fonts come; before any reading asked for meanwhile.
          warmUp(Module);
          for (const [family, bold, italic, bytes] of await pageFonts) Module.addFont(family, bold, italic, new Uint8Array(bytes));
          return Module;
        })();
        ready.catch(() => {}); // told to each reading
        return;
      }
      let Module;
      try {
        Module = await ready;
      } catch (error) {
        if (!m.openingOnly) self.postMessage({ id: m.id, broken: String(error && error.message || error) });
        return;
      }
      // A large MusicXML file's opening first: the page shows its first
      // page, drawn here, while the whole file is read. An opening asked
      // for alone tells nothing where the file has none.
      if (m.opening || m.openingOnly) {
        try {
          const o = Module.readOpeningAsNativeScore(m.name, m.bytes, m.language || 'ENU');
          const drawn = o.bytes && await drawOpening(Module, m.name, o.bytes, m.view);
          if (drawn) self.postMessage({ id: m.id, opening: drawn }, [drawn.bitmap]);
        } catch (error) {
          // The whole file is read all the same.
        }
        if (m.openingOnly) return;
      }
      let r;
      try {
        r = Module.readAsNativeScore(m.name, m.bytes, !!m.partial, m.language || 'ENU');
      } catch (error) {
        self.postMessage({ id: m.id, error: 'The score could not be read.' });
        return;
      }
      if (r.error !== undefined) self.postMessage({ id: m.id, error: r.error });
      else self.postMessage({ id: m.id, bytes: r.bytes.buffer, warning: r.warning }, [r.bytes.buffer]);
    };
    self.onmessage = (e) => handle(e.data);
    // The engine starts with the worker: a message from the page would
    // wait for the page's thread.
    handle({ base });
  }

  // The download worker: fetches a score off the page's thread, so that a
  // body arriving fast never holds the page up (the browser hands a body's
  // bytes to the thread that reads it). It tells the response, the first
  // bytes, the size as it grows (at most every 16 ms) and a size past the
  // limit, and hands the bytes over whole.
  function downloadWorker() {
    const join = (chunks, count) => {
      const out = new Uint8Array(count);
      let at = 0;
      for (const c of chunks) {
        if (at >= count) break;
        const part = c.subarray(0, count - at);
        out.set(part, at);
        at += part.length;
      }
      return out;
    };
    self.onmessage = async (e) => {
      const { href, limit, headBytes, opening } = e.data;
      let response;
      try {
        response = await fetch(href, { credentials: 'same-origin', redirect: 'follow' });
      } catch (error) {
        self.postMessage({ kind: 'unfetched' });
        return;
      }
      self.postMessage({ kind: 'response', redirected: response.redirected, url: response.url, ok: response.ok,
                         status: response.status, statusText: response.statusText,
                         length: Number(response.headers.get('Content-Length')) || 0 });
      if (!response.body) {
        self.postMessage({ kind: 'done', bytes: new Uint8Array(0) });
        return;
      }
      const reader = response.body.getReader();
      const chunks = [];
      let size = 0, reported = 0;
      try {
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          size += value.length;
          if (size > limit) {
            reader.cancel().catch(() => {});
            self.postMessage({ kind: 'tooLarge' });
            return;
          }
          chunks.push(value);
          if (size - value.length < headBytes) self.postMessage({ kind: 'head', head: join(chunks, Math.min(size, headBytes)) });
          const now = performance.now();
          if (now - reported >= 16) {
            reported = now;
            self.postMessage({ kind: 'progress', size });
          }
        }
      } catch (error) {
        self.postMessage({ kind: 'failed', message: String(error && error.message || error) });
        return;
      }
      const bytes = join(chunks, size);
      // A large file's opening is read at once: a copy made here goes
      // straight to the reading worker, which takes it without copying it.
      if (opening && bytes.length >= opening.minBytes) {
        const copy = bytes.slice();
        opening.port.postMessage({ id: 0, name: opening.name, bytes: copy, openingOnly: true, view: opening.view },
                                 [copy.buffer]);
        opening.port.close();
      }
      self.postMessage({ kind: 'done', bytes }, [bytes.buffer]);
    };
  }

  // The browser readies a font for a canvas the first time a text uses it
  // (some 20 ms a face): each bundled face draws a few letters once, on a
  // canvas nobody sees, a face a turn of the page, while a control waits
  // for its score.
  let fontsWarmed = false;
  function warmFonts() {
    if (fontsWarmed) return;
    fontsWarmed = true;
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 32;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    let next = 0;
    const step = () => {
      if (next >= FONTS.length) return;
      const [family, , bold, italic] = FONTS[next++];
      ctx.font = (italic ? 'italic ' : '') + (bold ? 'bold ' : '') + '16px "' + family + '"';
      ctx.fillText(family.startsWith('Brevant') ? '\uf0cf' : 'Aa', 0, 16);
      setTimeout(step, 0);
    };
    setTimeout(step, 0);
  }

  // A download worker, or null where the page cannot start one.
  function startDownloadWorker() {
    try {
      const source = URL.createObjectURL(new Blob(['(' + downloadWorker + ')();'], { type: 'text/javascript' }));
      const worker = new Worker(source);
      URL.revokeObjectURL(source);
      return worker;
    } catch (e) {
      return null;
    }
  }

  // A reading worker, or null where the page cannot start one (no workers,
  // or a content security policy that forbids them).
  function startReadingWorker() {
    try {
      const source = URL.createObjectURL(new Blob(['(' + readingWorker + ')(' + makeRegistry + ', ' +
                                                   JSON.stringify(base.href) + ');'], { type: 'text/javascript' }));
      const worker = new Worker(source);
      URL.revokeObjectURL(source);
      // Copies handed over whole: the worker takes them without copying them again.
      Promise.all(bundledFonts()).then((fonts) => {
        const copies = fonts.map(([family, bold, italic, bytes]) => [family, bold, italic, bytes.slice(0)]);
        worker.postMessage({ fonts: copies }, copies.map((copy) => copy[3]));
      }, (error) => worker.postMessage({ fontsFailed: String(error.message || error) }));
      engineModule().then((module) => worker.postMessage({ module }), () => worker.postMessage({ module: null }));
      return worker;
    } catch (e) {
      return null;
    }
  }

  // The origins of an "allowed-origins" attribute: each word read as an
  // address (scheme, host and port, in any case, the scheme's own port
  // left out; a path ignored), and the words that are no http or https
  // origin, to be named where a score is refused.
  function allowedOrigins(value) {
    const origins = [], others = [];
    for (const word of String(value || '').split(/\s+/).filter(Boolean)) {
      let url = null;
      try {
        url = new URL(word);
      } catch (e) {
        url = null;
      }
      if (url && (url.protocol === 'http:' || url.protocol === 'https:') && url.host) origins.push(url.origin);
      else others.push(word);
    }
    return {
      origins, others,
      allows(origin) { return origin === location.origin || origins.includes(origin); },
    };
  }

  // The refusal of an origin the page does not allow, naming the words of
  // "allowed-origins" that are no origin.
  function notAllowed(text, allowed) {
    if (!allowed.others.length) return new Error(text);
    const words = allowed.others.map((w) => '"' + w + '"');
    const list = words.length > 1 ? words.slice(0, -1).join(', ') + ' and ' + words[words.length - 1] : words[0];
    return new Error(text + ' The page\'s "allowed-origins" holds ' + list + ', which ' +
                     (words.length > 1 ? 'are no origins' : 'is no origin') + ': an origin is written as ' +
                     'http://host or https://host, with a port where it is not the scheme\'s own.');
  }

  // Only http and https addresses, relative to the page or of an origin the
  // page allows; nothing local and no other scheme.
  function resolveAddress(value, allowed) {
    let url;
    try {
      url = new URL(String(value).trim(), document.baseURI);
    } catch (e) {
      throw new Error('"' + value + '" is no address.');
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:')
      throw new Error('Only http and https addresses can be loaded, not "' + url.protocol + '".');
    if (!allowed.allows(url.origin))
      throw notAllowed('The page does not allow scores from ' + url.origin + '.', allowed);
    return url;
  }

  // The file name of an address's path, decoded; as written when it holds a
  // malformed %-escape.
  function fileNameOf(url) {
    const raw = url.pathname.split('/').pop() || '';
    try {
      return decodeURIComponent(raw);
    } catch (e) {
      return raw;
    }
  }

  // A turn for the page's timers and input between two pieces of work.
  function yieldToPage() {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        resolve();
      };
      channel.port2.postMessage(0);
    });
  }

  // The part of a drag by Wanted pixels along a scroll bar that the view did
  // not follow (Before and After: the bar's states around the move): none
  // unless the view stands at its end in that direction, or cannot scroll.
  function beyondView(wanted, before, after) {
    if (!wanted) return 0;
    if (!before || !after || after.max <= after.page) return wanted;
    const moved = after.position - before.position;
    const atEnd = wanted > 0 ? after.position >= after.max - after.page : after.position <= 0;
    return atEnd ? wanted - moved : 0;
  }

  // A size for the reader: in MB from a megabyte on, in KB from a kilobyte,
  // else in bytes.
  function sizeText(bytes) {
    if (bytes < 1024) return bytes + ' bytes';
    const [n, unit] = bytes < MEGABYTE ? [bytes / 1024, ' KB'] : [bytes / MEGABYTE, ' MB'];
    return (n >= 10 || Number.isInteger(n) ? Math.round(n) : n.toFixed(1)) + unit;
  }

  function tooLarge(url, limit, size) {
    return new Error('The score at ' + url.href + ' is larger than the limit of ' + sizeText(limit) + ' (' +
                     (limit >= 1024 ? limit + ' bytes, ' : '') + 'the control\'s "max-bytes"' +
                     (size ? '; it has ' + size + ' bytes' : '') + ').');
  }

  // Why fetch refused an address: an address that answers with a redirect
  // redirects too often, or to a server that does not let the page read it
  // (CORS); else the server did not let the page read it when it answers a
  // request that does not read; else the network.
  async function notFetched(url) {
    let redirects = false;
    try {
      const answer = await fetch(url.href, { redirect: 'manual', credentials: 'same-origin', cache: 'no-store' });
      redirects = answer.type === 'opaqueredirect';
    } catch (e) {
      redirects = false;
    }
    let reachable = false;
    try {
      await fetch(url.href, { mode: 'no-cors', credentials: 'omit', cache: 'no-store' });
      reachable = true;
    } catch (e) {
      reachable = false;
    }
    if (redirects && reachable) {
      return new Error('The score at ' + url.href + ' could not be fetched: the address redirects to a server that ' +
                       'does not let this page read it (CORS: no Access-Control-Allow-Origin for ' + location.origin + ').');
    }
    if (redirects) {
      return new Error('The score at ' + url.href + ' could not be fetched: the address redirects too often (or to a ' +
                       'server that does not answer).');
    }
    if (reachable && url.origin !== location.origin) {
      return new Error('The score at ' + url.href + ' could not be fetched: the server at ' + url.origin +
                       ' does not allow this page to read it (CORS: no Access-Control-Allow-Origin for ' +
                       location.origin + ').');
    }
    return new Error('The score at ' + url.href + ' could not be fetched: the network failed (no answer from ' +
                     url.origin + ').');
  }

  function abortError(message) {
    const e = new Error(message);
    e.name = 'AbortError';
    return e;
  }

  const STYLE = `
    :host { display: inline-block; position: relative; width: 706px; height: 480px; outline: none;
            background: #fff; overflow: hidden; }
    canvas { position: absolute; left: 0; top: 0; touch-action: pinch-zoom; user-select: none;
             -webkit-user-select: none; -webkit-touch-callout: none; }
    .status { position: absolute; left: 8px; top: 8px; max-width: calc(100% - 40px); padding: 6px 10px;
              background: #fff; border: 1px solid #808080; color: #000; white-space: pre-wrap;
              overflow-wrap: anywhere; font: 12px "Liberation Sans", sans-serif; }
    .status.failed { color: #a00000; border-color: #a00000; }
    .bar { position: absolute; background: #e8e8e8; }
    .thumb { position: absolute; background: #b4b4b4; border-radius: 2px; }
    .tools { position: absolute; left: 109px; display: flex; }
    .tools button { width: 17px; height: 17px; padding: 0; border: 1px solid #999; background: #f0f0f0;
                    font-size: 9px; line-height: 13px; cursor: default; }
    .tools button:disabled { color: #aaa; }
    .menu { position: fixed; margin: 0; inset: auto; overflow: visible; color: #000;
            background: #BBBACE; border: 1px solid #6b6a7a; padding: 2px 0; min-width: 150px;
            z-index: 2147483647; box-shadow: 2px 2px 4px rgba(0,0,0,.3); font: inherit; }
    .row { padding: 2px 18px; white-space: nowrap; position: relative; }
    .row.item:hover, .row.open, .row.active { background: #6b6a7a; color: #fff; }
    .row.heading { color: navy; font-weight: bold; padding-left: 4px; }
    .row.disabled { color: #888; }
    .row.checked::before { content: '\\2713'; position: absolute; left: 4px; }
    .row span.key { float: right; margin-left: 16px; }
    .row.sub::after { content: '\\25B8'; position: absolute; right: 4px; }
    /* A finger's targets: rows and toolbar buttons 40 pixels high. */
    @media (pointer: coarse) {
      .tools { top: auto !important; bottom: 0; }
      .tools button { width: 40px; height: 40px; font-size: 14px; line-height: 36px; }
      .row { line-height: 36px; }
    }
    .pages { position: fixed; box-sizing: border-box; background: #fff; border: 1px solid #808080; z-index: 10;
             overflow-y: auto; overflow-x: hidden; outline: none; }
    .pages .panel { position: relative; margin: 1px; }
    .pages button { position: absolute; width: 24px; height: 16px; padding: 0; margin: 0; border: 1px solid #000;
                    background: #fff; color: #000; font: 11px "Liberation Sans Narrow", "Arial Narrow", "Liberation Sans",
                    sans-serif; font-stretch: condensed; line-height: 14px; cursor: default; }
    .pages button:hover { background: #e8e8e8; }
    .pages button.down { background: #c0c0c0; box-shadow: inset 1px 1px 0 #606060; }
    .shade { position: fixed; inset: 0; z-index: 20; }
    .about { position: fixed; left: 50%; top: 50%; width: 374px; height: 179px; margin: -90px 0 0 -187px;
             background: #E4E4E4; font: 11px "Liberation Sans", sans-serif; outline: none; }
    .about .frame { position: absolute; inset: 5px; border: 1px solid #999; }
    .about .l { position: absolute; font-weight: bold; }
    .about .link { text-decoration: underline; cursor: pointer; }
    .about button { position: absolute; right: 10px; bottom: 10px; }
  `;
  const POPOVER = typeof HTMLElement !== 'undefined' && HTMLElement.prototype.hasOwnProperty('popover');
  // The form's font (its Font property) as CSS: Windows' dialog faces are
  // drawn with the bundled faces that measure like them.
  const FACES = { 'ms sans serif': 'Liberation Sans', arial: 'Liberation Sans', tahoma: 'Liberation Sans',
                  'times new roman': 'Liberation Serif' };

  class CorvantideScore extends HTMLElement {
    static get observedAttributes() { return ['file', 'filename', 'max-bytes']; }

    constructor() {
      super();
      this._props = {
        Visible: true, AutoScroll: false, AutoSize: false, AxBorderStyle: 0, Caption: 'CorvantideWeb (4.0)',
        Color: 0xFFFFFF, Font: { Name: 'MS Sans Serif', Size: 8 }, KeyPreview: true, PixelsPerInch: 96,
        PrintScale: 1, Scaled: true, DropTarget: false, HelpFile: '', DoubleBuffered: false, Enabled: true,
        Cursor: 0, HelpType: 0, HelpKeyword: '',
      };
      this._fileName = '';
      // The start-up while it runs or once it has run, and the load asked for
      // before the control could make it ({address, resolve, reject}).
      this._starting = null;
      this._generation = 0;
      this._pending = null;
      this._newReady();
      this._request = 0;
      this._layoutRun = null; // the slices laying out the pages of the score shown
      this._layoutSliceMs = LAYOUT_SLICE_MS;
      this._reader = null;
      this._workerReadBytes = WORKER_READ_BYTES;
      // A large file's opening shown while the whole file is read (_showOpening).
      this._opening = null;
      this._openingBytes = OPENING_FILE_BYTES;
      this._stallMs = STALL_MS;
      this._shape = 0;
      const root = this.attachShadow({ mode: 'open' });
      root.innerHTML = `<style>${STYLE}</style><style class="font"></style><canvas></canvas><div class="status" hidden></div><div class="bar h"><div class="thumb"></div></div>` +
        `<div class="bar v"><div class="thumb"></div></div><div class="tools"><button class="play" tabindex="-1">` +
        `&#9654;</button><button class="stop" tabindex="-1">&#9632;</button></div>`;
      this._canvas = root.querySelector('canvas');
      this._resizeObserver = new ResizeObserver(() => this._resized());
      // Wired once: the element may leave the document and come back.
      this._wire();
      this._applyFont();
    }

    connectedCallback() {
      clearTimeout(this._leaving);
      this._leaving = 0;
      if (!this.hasAttribute('tabindex')) this.tabIndex = 0;
      if (!this.hasAttribute('aria-label')) this.setAttribute('aria-label', this._props.Caption);
      if (!this.hasAttribute('role')) this.setAttribute('role', 'application');
      this._resizeObserver.observe(this);
      if (this._starting) return; // moved within the page: the control goes on as it was
      const starting = this._start(++this._generation);
      this._starting = starting;
      starting.then(() => {
        if (this._starting !== starting) return;
        this._readySettle(true);
        // The load asked for while the control started or was out of the
        // page (the latest), else the score it showed before it left the
        // page, else the attribute's.
        const pending = this._pending;
        this._pending = null;
        if (pending) {
          this._load(pending.address).then(pending.resolve, pending.reject);
          return;
        }
        const initial = this._shownFirst();
        if (initial) this._load(initial).catch(() => {});
      }, (e) => {
        if (this._starting !== starting) return;
        this._showStatus('failed', '', 0, e.message || String(e));
        this._fail(e);
        this._readySettle(false, e);
        const pending = this._pending;
        this._pending = null;
        if (pending) pending.reject(e);
      });
    }

    // One "ready" promise a start-up: it settles when the control has
    // started (or could not); read before, it waits for the element to be in
    // the page. Marked as handled: a page that never awaits it sees no
    // unhandled rejection.
    _newReady() {
      this._readyState = null;
      this._readyPromise = new Promise((resolve, reject) => {
        this._readyResolve = resolve;
        this._readyReject = reject;
      });
      this._readyPromise.catch(() => {});
    }

    _readySettle(ok, error) {
      if (this._readyState) return;
      this._readyState = ok ? 'started' : 'failed';
      this._startError = ok ? null : error;
      if (ok) this._readyResolve();
      else this._readyReject(error);
    }

    // Moving the element (out and in again at once) keeps its control; one
    // that stays out of the document is taken down.
    disconnectedCallback() {
      this._closePopups();
      clearTimeout(this._leaving);
      this._leaving = setTimeout(() => {
        this._leaving = 0;
        if (!this.isConnected) this._takeDown();
      }, 0);
    }

    _takeDown() {
      this._resizeObserver.unobserve(this);
      if (this._abort) this._abort.abort();
      this._abort = null;
      this._dropReader();
      this._endOpening();
      if (this._downloader) this._downloader.terminate();
      this._downloader = null;
      this._cancelPrint();
      // A start-up still running ends without a control (_start sees it).
      this._starting = null;
      ++this._generation;
      if (this._readyState) this._newReady();
      if (!this._control) return;
      clearInterval(this._timer);
      this._timer = 0;
      this._fire('OnDestroy');
      this._control.delete();
      registry.remove(this._id);
      this._control = null;
      this._shown = false;
      for (const o of this._outputs || []) if (o instanceof Synthesizer) o.dispose();
      this._outputs = [];
    }

    attributeChangedCallback(name, old, value) {
      if (name === 'max-bytes') return;
      if (value !== null && value !== old) this.FileName = value;
    }

    // The largest score this control fetches: its "max-bytes" attribute, else 32 MB.
    get maxBytes() {
      const v = Number(this.getAttribute('max-bytes'));
      return Number.isFinite(v) && v > 0 ? Math.floor(v) : DEFAULT_MAX_BYTES;
    }

    // The download worker fetches the score at Address while the engine
    // starts; what it tells is held for the load that asks for that address
    // (_downloadInWorker). An address the page does not allow is not fetched.
    _prefetch(address) {
      const worker = this._downloader;
      if (!worker) return;
      let url;
      try {
        url = resolveAddress(address, allowedOrigins(this.getAttribute('allowed-origins')));
      } catch (e) {
        return;
      }
      const held = [];
      worker.onmessage = (e) => held.push(e);
      worker.prefetched = { href: url.href, limit: this.maxBytes, held };
      // The reading worker reads a large file's opening as soon as the file
      // is here: the download worker hands it over directly, and what the
      // reading worker tells is held for the load that reads that file
      // (_readInWorker).
      let opening;
      const name = fileNameOf(url), reader = this._reader;
      if (reader && !this._shown && EXCHANGE_FILE.test(name)) {
        const channel = new MessageChannel();
        reader.postMessage({ port: channel.port2 }, [channel.port2]);
        const early = [];
        reader.onmessage = (e) => early.push(e);
        reader.early = { name, held: early };
        opening = { port: channel.port1, name, minBytes: this._openingBytes, view: this._openingView() };
      }
      worker.postMessage({ href: url.href, limit: this.maxBytes, headBytes: SCORE_HEADER_BYTES, opening },
                         opening ? [opening.port] : []);
    }

    // The score a started control shows when no load was asked for
    // meanwhile: the one it showed before it left the page, else the attribute's.
    _shownFirst() { return this._fileName || this.getAttribute('file') || this.getAttribute('filename'); }

    async _start(generation) {
      // The reading worker of a MIDI or MusicXML file to show at once gets
      // its engine up beside the page's.
      const started = loadEngine();
      const first = String((this._pending && this._pending.address) || this._shownFirst() || '');
      if (!this._reader && EXCHANGE_FILE.test(first.split(/[?#]/)[0])) this._reader = startReadingWorker();
      // So is the first download's worker, which fetches the score at once.
      if (first && !this._downloader) {
        this._downloader = startDownloadWorker();
        this._prefetch(first);
      }
      const Module = await started;
      // The engine takes its fonts in one turn of the page, the control starts in the next.
      await yieldToPage();
      // Taken out of the page meanwhile: no control is made.
      if (generation !== this._generation) throw abortError('The control left the page while it started.');
      this._module = Module;
      // The built-in synthesizer first: it needs no permission. The browser's
      // MIDI outputs follow once the page may use them.
      this._synth = new Synthesizer();
      this._outputs = [this._synth];
      const scale = window.devicePixelRatio || 1;
      // The XOR pen reads the view's pixels back.
      const ctx = this._canvas.getContext('2d', { willReadFrequently: true });
      this._id = registry.add(ctx, scale);
      registry.hosts.set(this._id, this._host());
      this._sizeCanvas();
      this._control = new Module.ScoreControl(this._id, this._width, this._height);
      this._control.setKeyPreview(this._props.KeyPreview);
      this._clock = performance.now() - this._control.now();
      this._control.start(this._outputNames(), (navigator.languages || []).join(','));
      if (navigator.requestMIDIAccess) {
        this._outputs.push({ name: MIDI_REQUEST_NAME, request: true });
        this._control.setOutputs(this._outputNames());
        midiAccess.granted().then((granted) => { if (granted) this._askMidi(false); });
      }
      this._control.paintAll();
      this._updateTools();
      warmFonts();
      this._fire('OnCreate');
    }

    // The size, pixel scale and languages the reading worker draws a file's
    // opening for (_showOpening), as _sizeCanvas sizes the view.
    _openingView() {
      return { width: Math.max(1, this.clientWidth || 706), height: Math.max(1, this.clientHeight || 480),
               scale: window.devicePixelRatio || 1, languages: (navigator.languages || []).join(',') };
    }

    // The first page of the opening the worker read of a large file and drew
    // (Opening: {bitmap, pageSize, width, height, scale}), for load Request:
    // shown on the view's canvas while this control's drawing is kept off
    // it, until the whole score is shown or refused. Only as this control
    // would show it: at its size, pixel scale and zoom.
    _showOpening(request, opening) {
      const same = request === this._request && this._control && !this._shown && !this._opening &&
        opening.width === this._width && opening.height === this._height && opening.scale === registry.scale(this._id) &&
        opening.pageSize === this._control.pageSize();
      if (!same) {
        opening.bitmap.close();
        return;
      }
      this._opening = opening;
      registry.hidden.add(this._id);
      this._cancelFrame();
      const ctx = registry.contexts.get(this._id);
      registry.leave(ctx);
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.globalCompositeOperation = 'source-over';
      ctx.drawImage(opening.bitmap, 0, 0);
      ctx.restore();
      this._fire('OnPaint');
    }

    // Takes the opening shown off the canvas (this control draws there
    // again); whether there was one.
    _endOpening() {
      const opening = this._opening;
      if (!opening) return false;
      this._opening = null;
      opening.bitmap.close();
      registry.hidden.delete(this._id);
      return true;
    }

    // A frame's paint asked for by the engine, not wanted once the whole view is painted.
    _cancelFrame() {
      if (!this._frame) return;
      cancelAnimationFrame(this._frame);
      this._frame = 0;
    }

    _outputNames() { return this._outputs.map((o) => o.name || 'MIDI output').join('\n'); }

    // Asks the browser for its MIDI outputs; with Choose, the first of them
    // becomes the device (the reader chose the MIDI item).
    async _askMidi(choose) {
      const outputs = await midiAccess.outputs();
      if (!this._control) return false;
      const synth = this._synth;
      const had = this._outputs.filter((o) => !o.request);
      if (!outputs.length) {
        if (had.length !== this._outputs.length) {
          this._outputs = had;
          this._control.setOutputs(this._outputNames());
          this._updateTools();
        }
        return false;
      }
      this._outputs = [synth].concat(outputs);
      this._control.setOutputs(this._outputNames());
      if (choose) this._control.command('MIDevice1');
      this._updateTools();
      return true;
    }

    _sizeCanvas() {
      const scale = registry.scale(this._id);
      const ctx = registry.contexts.get(this._id);
      if (ctx) registry.leave(ctx); // sizing resets the context
      this._width = Math.max(1, this.clientWidth || 706);
      this._height = Math.max(1, this.clientHeight || 480);
      this._canvas.width = Math.round(this._width * scale);
      this._canvas.height = Math.round(this._height * scale);
      this._canvas.style.width = this._width + 'px';
      this._canvas.style.height = this._height + 'px';
      this.shadowRoot.querySelector('.tools').style.top = (this._height - 17) + 'px';
    }

    _resized() {
      if (!this._control) return;
      const w = this.clientWidth, h = this.clientHeight;
      if (w === this._width && h === this._height) return;
      this._sizeCanvas();
      this._control.resize(this._width, this._height);
      // An opening drawn for the old size goes.
      this._endOpening();
      this._control.paintAll();
      this._updateTools();
    }

    // AutoSize: the control takes the size of the score's page at its zoom.
    _autoSize() {
      if (!this._props.AutoSize || !this._control) return;
      const page = JSON.parse(this._control.pageSize());
      this.style.width = page.width + 'px';
      this.style.height = page.height + 'px';
    }

    // The engine's window services for this element.
    _host() {
      const self = this;
      return {
        invalidate() {
          if (self._frame) return;
          self._frame = requestAnimationFrame(() => {
            self._frame = 0;
            if (!self._control) return;
            self._control.paint();
            self._fire('OnPaint');
          });
        },
        repaint() {
          if (!self._control) return;
          self._control.paintAll();
          self._fire('OnPaint');
        },
        posted() {
          setTimeout(() => {
            if (!self._control) return;
            self._control.processPosted();
            self._updateTools();
          }, 0);
        },
        // The reader's own press: the page stays where the reader has it.
        focus() { self.focus({ preventScroll: true }); },
        cursor(shape) {
          self._shape = shape;
          self._showCursor();
        },
        bar(vertical, max, page, position, visible, left, top, width, height) {
          self._bar(vertical, { max, page, position, visible, left, top, width, height });
        },
        message(text) { console.warn(text); },
        call(what, x, y) {
          if (what === 'popupMenu') self._popupMenu(x, y);
          else if (what === 'choosePage') self._choosePage();
          else if (what === 'about') self._about();
          else if (what === 'print') self._print(x);
        },
        midiOpen(index) {
          const port = self._outputs[index];
          if (!port) return false;
          if (port.request) {
            // The reader plays with the MIDI item chosen: the browser is asked
            // now, and playing starts on the first of its outputs.
            const wanted = self._wantPlay();
            self._askMidi(true).then((got) => {
              if (got && self._stillWanted(wanted)) self.Play();
            });
            return false;
          }
          if (port instanceof Synthesizer && !port.ready) {
            // Not open until it has loaded; then Play runs again.
            const wanted = self._wantPlay();
            port.load().then(() => {
              if (self._outputs[index] === port && self._stillWanted(wanted)) self.Play();
            }, (e) => console.warn(e.message));
            return false;
          }
          if (port.open) port.open().catch(() => {});
          return true;
        },
        midiClose(index) {
          const port = self._outputs[index];
          if (!port || port.request) return;
          // What is queued for later is dropped, and every sounding note ends.
          if (port.clear) port.clear();
          for (let c = 0; c < 16; ++c) port.send([0xB0 | c, 123, 0]);
          if (port instanceof Synthesizer) port.close();
        },
        midiSend(index, bytes, time) {
          const port = self._outputs[index];
          if (!port || port.request) return;
          if (time > 0) port.send(Array.from(bytes), time + self._clock);
          else port.send(Array.from(bytes));
        },
        printBegin(width, height, widthMM, heightMM) { return self._printPage(width, height, widthMM, heightMM); },
        printPage(width, height, widthMM, heightMM) { return self._printPage(width, height, widthMM, heightMM); },
        printEnd() { self._printEnd(); },
      };
    }

    // The pointer over the view: the view's shape, or the control's Cursor
    // where the view shows the default one.
    _showCursor() {
      const shape = this._shape || this._props.Cursor;
      this._canvas.style.cursor = CURSORS[shape] || 'default';
    }

    _wire() {
      const c = this._canvas;
      const shift = (e, extra) => (e.shiftKey ? SHIFT : 0) | (e.altKey ? ALT : 0) | (e.ctrlKey || e.metaKey ? CTRL : 0) |
        ((e.buttons & 1) ? LEFT : 0) | ((e.buttons & 2) ? RIGHT : 0) | ((e.buttons & 4) ? MIDDLE : 0) | (extra || 0);
      const button = (b) => (b === 2 ? 1 : b === 1 ? 2 : 0);
      const point = (e) => {
        const r = c.getBoundingClientRect();
        return [Math.round(e.clientX - r.left), Math.round(e.clientY - r.top)];
      };
      const live = () => this._control && this.Enabled;
      // A finger: a drag pans the view (as Shift and the left button do), a
      // tap is a click, a long press opens the context menu where it is.
      // A drag is measured from where the control stood when the finger came
      // down: the page it scrolls on does not count as a move of the finger.
      let touch = null;
      // A long press's menu is no click on the score.
      let longPressed = false;
      const TOUCH_SLOP = 8, LONG_PRESS_MS = 500;
      const endTouch = () => {
        if (touch) clearTimeout(touch.timer);
        touch = null;
      };
      c.addEventListener('pointerdown', (e) => {
        if (!live()) return;
        this._closePopups();
        longPressed = false;
        if (e.pointerType === 'touch') {
          if (touch) return; // one finger at a time; the browser's pinch zoom stays
          // The touch is the control's: the browser's mouse events after a
          // tap would move the focus off a popup the tap opens.
          e.preventDefault();
          c.setPointerCapture(e.pointerId);
          const [x, y] = point(e);
          const r = c.getBoundingClientRect();
          touch = { id: e.pointerId, x, y, left: r.left, top: r.top, panning: false, timer: 0 };
          const pressed = touch;
          touch.timer = setTimeout(() => {
            if (touch !== pressed || !live()) return;
            endTouch();
            longPressed = true;
            this._control.mouseDown(1, RIGHT, x, y);
            this._control.mouseUp(1, 0, x, y);
            this._afterInput();
          }, LONG_PRESS_MS);
          return;
        }
        c.setPointerCapture(e.pointerId);
        const [x, y] = point(e);
        this._control.mouseDown(button(e.button), shift(e, e.detail === 2 ? DOUBLE : 0), x, y);
        this._afterInput();
      });
      const touchPoint = (e) => [Math.round(e.clientX - touch.left), Math.round(e.clientY - touch.top)];
      c.addEventListener('pointermove', (e) => {
        if (!live()) return;
        if (e.pointerType === 'touch') {
          if (!touch || touch.id !== e.pointerId) return;
          const [x, y] = touchPoint(e);
          if (!touch.panning) {
            if (Math.abs(x - touch.x) < TOUCH_SLOP && Math.abs(y - touch.y) < TOUCH_SLOP) return;
            clearTimeout(touch.timer);
            touch.panning = true;
            this._control.mouseDown(0, SHIFT | LEFT, touch.x, touch.y);
            touch.lastX = touch.x;
            touch.lastY = touch.y;
          }
          const h = this._barState(false), v = this._barState(true);
          this._control.mouseMove(SHIFT | LEFT, x, y);
          // What the view cannot follow, at its end in that direction,
          // scrolls the page on, as the wheel does.
          this._scrollOn(beyondView(touch.lastX - x, h, this._barState(false)),
                         beyondView(touch.lastY - y, v, this._barState(true)));
          touch.lastX = x;
          touch.lastY = y;
          return;
        }
        const [x, y] = point(e);
        this._control.mouseMove(shift(e), x, y);
      });
      c.addEventListener('pointerup', (e) => {
        if (!live()) return;
        if (e.pointerType === 'touch') {
          if (!touch || touch.id !== e.pointerId) return;
          const [x, y] = touchPoint(e);
          const panned = touch.panning;
          endTouch();
          if (panned) {
            this._control.mouseUp(0, SHIFT, x, y);
          } else {
            this._control.mouseDown(0, LEFT, x, y);
            this._control.mouseUp(0, 0, x, y);
          }
          this._afterInput();
          return;
        }
        const [x, y] = point(e);
        this._control.mouseUp(button(e.button), shift(e), x, y);
        this._afterInput();
      });
      c.addEventListener('pointercancel', (e) => {
        if (!touch || touch.id !== e.pointerId) return;
        if (touch.panning && this._control) this._control.mouseUp(0, SHIFT, touch.x, touch.y);
        endTouch();
      });
      c.addEventListener('contextmenu', (e) => e.preventDefault());
      // The browser's own menu by a key on the focused control: the control's instead.
      this.addEventListener('contextmenu', (e) => {
        if (e.composedPath()[0] !== this) return;
        e.preventDefault();
        if (live() && !this.shadowRoot.querySelector('.menu')) this._keyMenu();
      });
      // A turn the view takes is kept from the page; one that does not move
      // the view (at its end) scrolls the page on, as a sideways turn does
      // (but with Shift, which browsers turn sideways).
      c.addEventListener('wheel', (e) => {
        const delta = e.deltaY || (e.shiftKey ? e.deltaX : 0);
        if (!live() || !delta) return;
        const [x, y] = point(e);
        if (this._control.wheel(shift(e), delta < 0 ? 120 : -120, x, y)) e.preventDefault();
      }, { passive: false });
      // A click on the score: not on the toolbar, a popup or the scroll bars.
      this.addEventListener('click', (e) => {
        if (e.composedPath()[0] !== c) return;
        if (longPressed) {
          longPressed = false;
          return;
        }
        this._fire('OnClick');
      });
      this.addEventListener('dblclick', () => this._fire('OnDblClick'));
      this.addEventListener('focus', () => {
        if (this._control) this._control.focus(true);
        this._fire('OnActivate');
      });
      this.addEventListener('blur', () => {
        if (this._control) this._control.focus(false);
        this._fire('OnDeactivate');
      });
      // Only the control's own keys are kept from the browser: its shortcuts
      // and the keys the view moves with; Ctrl+F, Ctrl+R, Ctrl+C and the
      // others stay the browser's.
      this.addEventListener('keydown', (e) => {
        if (!live() || e.defaultPrevented) return;
        if (e.composedPath()[0] !== this && e.composedPath()[0] !== c) return; // a popup's own keys
        if (e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey)) {
          e.preventDefault();
          this._keyMenu();
          return;
        }
        const s = (e.shiftKey ? SHIFT : 0) | (e.altKey ? ALT : 0) | (e.ctrlKey || e.metaKey ? CTRL : 0);
        if (this._control.keyDown(e.keyCode, s)) e.preventDefault();
        this._afterInput();
      });
      this.addEventListener('keypress', (e) => {
        if (!live()) return;
        const detail = { Key: e.charCode & 0xFFFF };
        this._fire('OnKeyPress', detail);
        if (detail.Key) this._control.keyPress(detail.Key & 0xFFFF);
      });
      const tools = this.shadowRoot.querySelector('.tools');
      // The toolbar takes no focus: the keys go on reaching the control.
      tools.addEventListener('pointerdown', (e) => e.preventDefault());
      tools.querySelector('.play').addEventListener('click', () => {
        if (!live()) return;
        this.Play();
        this.focus({ preventScroll: true });
      });
      tools.querySelector('.stop').addEventListener('click', () => {
        if (!live()) return;
        this.Stop();
        this.focus({ preventScroll: true });
      });
      this.shadowRoot.querySelectorAll('.bar').forEach((bar) => this._wireBar(bar));
    }

    _afterInput() {
      this._updateTools();
    }

    _fire(name, detail) {
      this.dispatchEvent(new CustomEvent(name, { detail: detail || {}, bubbles: false }));
    }

    _fail(error, fileName) {
      this._fire('error', { FileName: fileName === undefined ? this._fileName : fileName,
                            message: error.message || String(error) });
    }

    // Play and Stop, and the timer that runs the play walk while playing.
    _updateTools() {
      if (!this._control) return;
      const tools = this.shadowRoot.querySelector('.tools');
      const play = tools.querySelector('.play'), stop = tools.querySelector('.stop');
      play.disabled = !this.Enabled || !this._control.playEnabled();
      stop.disabled = !this.Enabled || !this._control.stopEnabled();
      play.title = this._control.text('APlay.Hint');
      stop.title = this._control.text('AStop.Hint');
      tools.style.left = this._control.toolsLeft() + 'px';
      const timer = this._control.timerEnabled();
      if (timer && !this._timer) {
        this._timer = setInterval(() => {
          if (!this._control) return;
          this._control.tick(this._control.now());
          if (!this._control.timerEnabled()) this._updateTools();
        }, 10);
      } else if (!timer && this._timer) {
        clearInterval(this._timer);
        this._timer = 0;
      }
    }

    _bar(vertical, b) {
      const el = this.shadowRoot.querySelector(vertical ? '.bar.v' : '.bar.h');
      el.style.display = b.visible && b.width > 0 && b.height > 0 ? '' : 'none';
      Object.assign(el.style, { left: b.left + 'px', top: b.top + 'px', width: b.width + 'px', height: b.height + 'px' });
      el._state = Object.assign({ vertical }, b);
      const thumb = el.firstChild;
      const length = vertical ? b.height : b.width;
      const range = Math.max(b.max, 1);
      const size = Math.max(12, Math.min(length, length * Math.max(b.page, 1) / range));
      const at = range > b.page ? (length - size) * b.position / Math.max(range - b.page, 1) : 0;
      Object.assign(thumb.style, vertical
        ? { left: '1px', width: (b.width - 2) + 'px', top: at + 'px', height: size + 'px' }
        : { top: '1px', height: (b.height - 2) + 'px', left: at + 'px', width: size + 'px' });
    }

    // The scroll bar's state as the view last reported it ({position, max, page}).
    _barState(vertical) {
      const s = this.shadowRoot.querySelector(vertical ? '.bar.v' : '.bar.h')._state;
      return s ? { position: s.position, max: s.max, page: s.page } : null;
    }

    // Scrolls what holds the control by what the view could not follow: the
    // nearest box that scrolls that way, else the page, as the browser hands
    // on a turn of the wheel.
    _scrollOn(dx, dy) {
      if (!dx && !dy) return;
      const scrolls = (overflow) => overflow === 'auto' || overflow === 'scroll';
      const outer = (el) => el.parentElement || (el.parentNode && el.parentNode.host) || null;
      for (let el = outer(this); el && el !== document.documentElement && (dx || dy); el = outer(el)) {
        const style = getComputedStyle(el);
        const left = el.scrollLeft, top = el.scrollTop;
        const x = scrolls(style.overflowX) ? dx : 0, y = scrolls(style.overflowY) ? dy : 0;
        if (!x && !y) continue;
        el.scrollBy({ left: x, top: y, behavior: 'instant' });
        dx -= el.scrollLeft - left;
        dy -= el.scrollTop - top;
      }
      if (dx || dy) window.scrollBy({ left: dx, top: dy, behavior: 'instant' });
    }

    _wireBar(el) {
      let drag = null;
      el.addEventListener('pointerdown', (e) => {
        const s = el._state;
        if (!s || !this._control || !this.Enabled) return;
        e.stopPropagation();
        const thumb = el.firstChild.getBoundingClientRect();
        const along = s.vertical ? e.clientY : e.clientX;
        const start = s.vertical ? thumb.top : thumb.left, end = s.vertical ? thumb.bottom : thumb.right;
        if (along >= start && along <= end) {
          el.setPointerCapture(e.pointerId);
          drag = { from: along, position: s.position };
        } else {
          this._control.scroll(s.vertical, along < start ? 2 : 3, 0);
        }
      });
      el.addEventListener('pointermove', (e) => {
        if (!drag || !this._control) return;
        const s = el._state;
        const length = s.vertical ? s.height : s.width;
        const range = Math.max(s.max - s.page, 1);
        const moved = (s.vertical ? e.clientY : e.clientX) - drag.from;
        this._control.scroll(s.vertical, 5, Math.round(drag.position + moved * range / Math.max(length - 12, 1)));
      });
      el.addEventListener('pointerup', () => {
        if (!drag || !this._control) return;
        const s = el._state;
        drag = null;
        this._control.scroll(s.vertical, 4, s.position);
      });
    }

    _closePopups() {
      for (const m of this.shadowRoot.querySelectorAll('.menu, .pages')) {
        if (m._close) m._close();
        m._close = null;
        if (m.isConnected) m.remove();
      }
    }

    // A popup in the page's top layer where the browser has one: nothing of
    // the page clips it, nor the control's own edges.
    _showPopup(el) {
      this.shadowRoot.appendChild(el);
      if (POPOVER) {
        el.popover = 'manual';
        el.showPopover();
      }
    }

    // The context menu at a client point of the view: inside the browser's
    // viewport, opening up and to the left where there is no room below and
    // to the right; its sub-menus beside their items, on the side with room.
    // The keys work in it as in a desktop menu: Up and Down choose an item,
    // Right and Enter open a sub-menu, Left and Escape close one, Enter and
    // Space run the item, Escape closes the menu; opened by a key, its first
    // item is chosen.
    _popupMenu(x, y, byKey) {
      this._closePopups();
      const view = this._canvas.getBoundingClientRect();
      const viewport = () => [document.documentElement.clientWidth || innerWidth,
                              document.documentElement.clientHeight || innerHeight];
      const place = (menu, left, top, flipLeft, flipTop) => {
        const [w, h] = viewport();
        const width = menu.offsetWidth, height = menu.offsetHeight;
        if (left + width > w) left = flipLeft - width;
        if (top + height > h) top = flipTop - height;
        menu.style.left = Math.max(0, Math.min(left, w - width)) + 'px';
        menu.style.top = Math.max(0, Math.min(top, h - height)) + 'px';
      };
      const menus = () => Array.from(this.shadowRoot.querySelectorAll('.menu'));
      const choose = (menu, row) => {
        menu.querySelectorAll('.row.active').forEach((r) => r.classList.remove('active'));
        if (row) row.classList.add('active');
      };
      const closeBelow = (level) => {
        for (const m of menus()) if (+m.dataset.level > level) m.remove();
      };
      const run = (i) => {
        this._closePopups();
        this._command(i.name);
        this.focus({ preventScroll: true });
      };
      // An item's sub-menu beside it; deeper menus than its own close.
      const openSub = (menu, row, i, level) => {
        closeBelow(level);
        menu.querySelectorAll('.row.open').forEach((r) => r.classList.remove('open'));
        if (!i.items.length) return null;
        row.classList.add('open');
        const sub = build(i, level + 1);
        this._showPopup(sub);
        const r = row.getBoundingClientRect(), m = menu.getBoundingClientRect();
        place(sub, m.right - 4, r.top - 3, m.left + 4, r.bottom + 3);
        return sub;
      };
      const build = (item, level) => {
        const menu = document.createElement('div');
        menu.className = 'menu';
        menu.dataset.level = level;
        menu.setAttribute('role', 'menu');
        menu.style.left = menu.style.top = '0px';
        for (const i of item.items) {
          const row = document.createElement('div');
          row.className = 'row ' + (i.separator ? 'heading' : 'item') + (i.checked ? ' checked' : '') +
            (i.enabled ? '' : ' disabled') + (i.items.length ? ' sub' : '');
          row.textContent = i.caption;
          if (!i.separator) {
            row.setAttribute('role', i.checked ? 'menuitemcheckbox' : 'menuitem');
            if (i.checked) row.setAttribute('aria-checked', 'true');
            if (!i.enabled) row.setAttribute('aria-disabled', 'true');
          }
          if (i.bold) row.style.fontWeight = 'bold';
          if (i.name === 'MIScale100') { row.style.color = 'maroon'; row.style.textDecoration = 'underline'; }
          if (i.shortCut) {
            const key = document.createElement('span');
            key.className = 'key';
            key.textContent = i.shortCut;
            row.appendChild(key);
          }
          row.dataset.name = i.name;
          row._item = i;
          row.addEventListener('pointerenter', () => {
            choose(menu, row.classList.contains('item') && !i.separator ? row : null);
            openSub(menu, row, i, level);
          });
          if (!i.items.length && !i.separator && i.enabled) {
            row.addEventListener('click', (e) => {
              e.stopPropagation();
              run(i);
            });
          }
          menu.appendChild(row);
        }
        return menu;
      };
      const menu = build(JSON.parse(this._control.menu()), 0);
      this._showPopup(menu);
      const px = Math.round(view.left + x), py = Math.round(view.top + y);
      place(menu, px, py, px, py);
      const choosable = (m) => Array.from(m.querySelectorAll('.row.item:not(.disabled)'));
      if (byKey) choose(menu, choosable(menu)[0]);
      const close = (e) => {
        if (!e.composedPath().some((n) => n.classList && n.classList.contains('menu'))) this._closePopups();
      };
      const key = (e) => {
        if (['Shift', 'Control', 'Alt', 'Meta'].includes(e.key)) return;
        const open = menus();
        const deepest = open[open.length - 1];
        if (!deepest) return;
        const level = +deepest.dataset.level;
        const rows = choosable(deepest);
        const active = deepest.querySelector('.row.active');
        const at = rows.indexOf(active);
        e.preventDefault();
        e.stopPropagation();
        if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
          if (!rows.length) return;
          const step = e.key === 'ArrowDown' ? 1 : -1;
          choose(deepest, rows[at < 0 ? (step > 0 ? 0 : rows.length - 1) : (at + step + rows.length) % rows.length]);
        } else if ((e.key === 'ArrowRight' || e.key === 'Enter' || e.key === ' ') && active && active._item.items.length) {
          const sub = openSub(deepest, active, active._item, level);
          if (sub) choose(sub, choosable(sub)[0]);
        } else if ((e.key === 'Enter' || e.key === ' ') && active) {
          run(active._item);
        } else if ((e.key === 'ArrowLeft' || e.key === 'Escape') && level > 0) {
          deepest.remove();
          const parent = menus()[level - 1];
          if (parent) parent.querySelectorAll('.row.open').forEach((r) => r.classList.remove('open'));
        } else if (e.key === 'Escape' || e.key === 'Tab') {
          this._closePopups();
          this.focus({ preventScroll: true });
        }
      };
      document.addEventListener('pointerdown', close, true);
      document.addEventListener('keydown', key, true);
      menu._close = () => {
        document.removeEventListener('pointerdown', close, true);
        document.removeEventListener('keydown', key, true);
      };
    }

    // The context menu by a key (the ContextMenu key, Shift+F10): at the
    // view's top left corner, its first item chosen.
    _keyMenu() {
      if (!this._control || !this.Enabled) return;
      this._popupMenu(16, 16, true);
    }

    // The page chooser: numbered page buttons in a popup under the control,
    // its right edge at least as far right as the view's choose-page button.
    // A click turns to that page; Esc, a click elsewhere or leaving it closes it.
    _choosePage() {
      this._closePopups();
      const c = JSON.parse(this._control.pageChooser());
      const popup = document.createElement('div');
      popup.className = 'pages';
      popup.tabIndex = -1;
      popup.style.width = c.width + 'px';
      popup.style.height = c.height + 'px';
      const panel = document.createElement('div');
      panel.className = 'panel';
      for (let i = 0; i < c.count; ++i) {
        const button = document.createElement('button');
        button.textContent = String(i + 1);
        button.style.left = (i % c.columns) * 23 + 'px';
        button.style.top = Math.floor(i / c.columns) * 15 + 'px';
        if (i === c.page) button.className = 'down';
        button.addEventListener('click', () => {
          this._control.choosePage(i);
          this._closePopups();
          this.focus({ preventScroll: true });
        });
        panel.appendChild(button);
      }
      popup.appendChild(panel);
      this.shadowRoot.appendChild(popup);
      // Under the control, kept on the screen; above it when there is no room below.
      const view = this.getBoundingClientRect();
      const screenWidth = document.documentElement.clientWidth, screenHeight = document.documentElement.clientHeight;
      const x = Math.round(view.left), y = Math.round(view.bottom);
      let left = x + c.width > screenWidth ? screenWidth - c.width : x;
      let top = y;
      if (y + c.height >= screenHeight - 20) top = Math.max(y - Math.round(view.height) - c.height, 0);
      left = Math.max(left, 0);
      if (c.width < c.buttonRight) left += c.buttonRight - c.width;
      popup.style.left = left + 'px';
      popup.style.top = Math.max(top, 0) + 'px';
      popup.addEventListener('keydown', (e) => {
        e.stopPropagation();
        if (e.key === 'Escape') {
          this._closePopups();
          this.focus({ preventScroll: true });
        }
      });
      // Losing the focus, also to another window, closes it once the event
      // that took the focus is done.
      popup.addEventListener('focusout', (e) => {
        if (popup.contains(e.relatedTarget)) return;
        setTimeout(() => {
          if (popup.isConnected && (!document.hasFocus() || !popup.contains(this.shadowRoot.activeElement)))
            this._closePopups();
        }, 0);
      });
      const close = (e) => {
        if (!e.composedPath().includes(popup)) this._closePopups();
      };
      document.addEventListener('pointerdown', close, true);
      popup._close = () => document.removeEventListener('pointerdown', close, true);
      popup.focus();
    }

    // The about box: modal, centred on the screen; any key or a click on it
    // closes it, and a link opens after the box has closed.
    _about() {
      const shade = document.createElement('div');
      shade.className = 'shade';
      const box = document.createElement('div');
      box.className = 'about';
      box.tabIndex = 0;
      box.innerHTML = `<div class="frame"></div>
        <div class="l link" data-open="site" style="left:16px;top:12px;color:maroon;font-size:24pt;font-style:italic;text-decoration:none">Corvantide</div>
        <div class="l" style="left:18px;top:56px;color:navy">${ABOUT.makers}</div>
        <div class="l" style="left:18px;top:72px;color:navy">${ABOUT.company}</div>
        <div class="l" style="left:18px;top:92px;color:maroon">Version 1.2.8.0</div>
        <div class="l link" data-open="edition" style="left:190px;top:92px;color:maroon">Corvantide Brevant</div>
        <div class="l link" data-open="site" style="left:18px;top:112px">${ABOUT.site}</div>
        <div class="l link" data-mail="1" style="left:18px;top:130px">${ABOUT.support}</div>
        <div class="l link" data-mail="2" style="left:18px;top:148px">${ABOUT.sales}</div>
        <button>Close</button>`;
      const close = () => { shade.remove(); this.focus({ preventScroll: true }); };
      box.addEventListener('keydown', (e) => { e.stopPropagation(); e.preventDefault(); close(); });
      box.addEventListener('pointerdown', (e) => {
        e.stopPropagation();
        const t = e.target;
        close();
        if (t.dataset && t.dataset.open) {
          window.open(t.dataset.open === 'site' ? ABOUT.site : ABOUT.edition, '_blank', 'noopener');
        } else if (t.dataset && t.dataset.mail) {
          window.open('mailto:' + t.textContent, '_blank', 'noopener');
        }
      });
      // Modal: the page behind it takes no clicks while it is shown.
      shade.addEventListener('pointerdown', (e) => { e.stopPropagation(); e.preventDefault(); box.focus(); });
      shade.appendChild(box);
      this.shadowRoot.appendChild(shade);
      box.focus();
    }

    // Printing: page by page, each drawn on a canvas at the printer's
    // resolution, encoded as a PNG into an object URL and the canvas freed,
    // with a turn for the page between pages while the view says "Preparing
    // page n of N"; then the pages go to the browser's print, each on a sheet
    // of its own size and orientation, without margins (so without the
    // browser's header and footer). PrintScale poPrintToFit fits the pages
    // to the sheets the reader chooses instead. A load or the control
    // leaving the page cancels the job.
    _printPage(width, height, widthMM, heightMM) {
      const job = this._printJob;
      if (!job) return 0;
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const ctx = canvas.getContext('2d');
      ctx.fillStyle = '#fff';
      ctx.fillRect(0, 0, width, height);
      const id = registry.add(ctx, 1);
      job.drawn = { canvas, id, sheet: [widthMM, heightMM] };
      return id;
    }

    _printEnd() {
      const job = this._printJob;
      if (job && job.drawn) registry.remove(job.drawn.id);
    }

    _cancelPrint() {
      const job = this._printJob;
      if (!job) return;
      job.cancelled = true;
      this._printJob = null;
      for (const page of job.pages) URL.revokeObjectURL(page.url);
      job.pages = [];
      if (this._control) this._control.printDone();
      if (this.shadowRoot.querySelector('.status.printing')) this._showStatus(null);
      this._updateTools();
      this._fire('printed');
    }

    async _print(count) {
      const job = { pages: [], cancelled: false, drawn: null };
      this._printJob = job;
      try {
        for (let n = 1; n <= count; ++n) {
          this._showStatus('printing', '', 0, 'Preparing page ' + n + ' of ' + count);
          let blob = null;
          // A page that meets a picture not decoded yet is drawn again once it is.
          for (let attempt = 0; attempt < 2 && !blob; ++attempt) {
            registry.missed = false;
            job.drawn = null;
            if (!this._control.printPage(n) || !job.drawn) throw new Error('Page ' + n + ' could not be drawn.');
            const { canvas, sheet } = job.drawn;
            if (registry.missed && attempt === 0) {
              canvas.width = canvas.height = 0;
              await Promise.all(registry.decoding());
              if (job.cancelled) return;
              continue;
            }
            blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
            // The canvas's pixels go at once; only the PNG stays.
            canvas.width = canvas.height = 0;
            if (job.cancelled) return;
            if (!blob) throw new Error('Page ' + n + ' could not be encoded.');
            job.pages.push({ url: URL.createObjectURL(blob), sheet });
          }
          job.drawn = null;
          await yieldToPage();
          if (job.cancelled) return;
        }
      } catch (e) {
        if (job.cancelled) return;
        console.warn('The score could not be printed: ' + (e.message || String(e)));
        this._cancelPrint();
        return;
      }
      this._showStatus(null);
      this._showPrintFrame(job);
    }

    _showPrintFrame(job) {
      const frame = document.createElement('div');
      frame.className = 'corvantide-print';
      const fit = this._props.PrintScale === 2;
      const sizes = new Map();
      const rules = [];
      for (const { sheet: [w, h] } of job.pages) {
        const key = w.toFixed(1) + 'x' + h.toFixed(1);
        if (sizes.has(key)) continue;
        const name = 'corvantide-sheet-' + sizes.size;
        sizes.set(key, name);
        rules.push(`@page ${name} { size: ${w.toFixed(1)}mm ${h.toFixed(1)}mm; margin: 0; }`);
      }
      const style = document.createElement('style');
      style.textContent = (fit ? '@page { margin: 0; } ' : rules.join(' ') + ' ') +
        '@media print { body > *:not(.corvantide-print) { display: none !important; } ' +
        'html, body { margin: 0 !important; padding: 0 !important; } ' +
        '.corvantide-print img { display: block; break-after: page; } ' +
        '.corvantide-print img:last-child { break-after: auto; } } ' +
        '@media screen { .corvantide-print { display: none; } }';
      frame.appendChild(style);
      const loaded = job.pages.map(({ url, sheet: [w, h] }, i) => {
        const img = document.createElement('img');
        const arrived = new Promise((resolve) => { img.onload = img.onerror = resolve; });
        img.src = url;
        if (fit) {
          img.style.width = '100%';
          img.style.height = 'auto';
        } else {
          img.style.width = w.toFixed(1) + 'mm';
          img.style.height = h.toFixed(1) + 'mm';
          img.style.page = sizes.get(w.toFixed(1) + 'x' + h.toFixed(1));
        }
        img.dataset.page = String(i + 1);
        frame.appendChild(img);
        return arrived;
      });
      document.body.appendChild(frame);
      this.printFrame = frame;
      let ended = false;
      const done = () => {
        if (ended) return;
        ended = true;
        window.removeEventListener('afterprint', done);
        frame.remove();
        for (const page of job.pages) URL.revokeObjectURL(page.url);
        if (this._printJob === job) {
          this._printJob = null;
          if (this._control) this._control.printDone();
        }
        this._updateTools();
        this._fire('printed');
      };
      window.addEventListener('afterprint', done);
      // Once the pages have arrived, the browser's print; it returns when
      // its job is done (or was never shown, as in a headless browser):
      // Print is enabled again.
      Promise.all(loaded).then(() => {
        if (this._printJob !== job) { // cancelled meanwhile
          ended = true;
          window.removeEventListener('afterprint', done);
          frame.remove();
          return;
        }
        try {
          window.print();
        } finally {
          setTimeout(done, 0);
        }
      });
    }

    // The score: an http(s) address relative to the page or of an origin in
    // the element's "allowed-origins" attribute. Resolves when it is shown;
    // rejects, fires "error" and keeps the score shown when it fails, also
    // when a later load supersedes it. FileName reads back the address of
    // the score shown.
    load(value) {
      const address = String(value);
      if (this._control) return this._load(address);
      if (this._readyState === 'failed') return Promise.reject(this._startError);
      // Not started yet (starting, or out of the page): this address is the
      // pending one, loaded once the control has started; an earlier pending
      // one, never begun, rejects as superseded.
      return new Promise((resolve, reject) => {
        const earlier = this._pending;
        this._pending = { address, resolve, reject };
        if (earlier) earlier.reject(abortError('The load of ' + earlier.address + ' was superseded by a later one.'));
      });
    }

    async _load(address) {
      const request = ++this._request;
      if (this._abort) this._abort.abort();
      // The opening of a file no longer wanted goes.
      if (this._endOpening() && this._control) this._control.paintAll();
      const abort = new AbortController();
      this._abort = abort;
      const superseded = () => abortError('The load of ' + address + ' was superseded by a later one.');
      // A damaged file opens as far as it can be read only where the page asks for it.
      const partial = this.hasAttribute('partial-scores');
      let name = address;
      try {
        const allowed = allowedOrigins(this.getAttribute('allowed-origins'));
        const url = resolveAddress(address, allowed);
        name = fileNameOf(url);
        this._showStatus('loading', name, 0);
        const bytes = await this._download(url, allowed, name, address, abort.signal, () => request !== this._request);
        if (request !== this._request) throw superseded();
        // One slice of work per turn of the page: the download's last
        // progress is shown before the score is read.
        await new Promise((r) => setTimeout(r, 0));
        if (request !== this._request || !this._control) throw superseded();
        const total = bytes.length;
        this._fire('progress', { FileName: address, phase: 'read', loaded: 0, total });
        // A large MIDI or MusicXML file is read in the worker; the engine
        // here reads the native score file it makes.
        let native = null;
        // A control that shows no score yet shows a large MusicXML file's
        // first page as soon as the worker has read the file's opening.
        const opened = this._shown || total < this._openingBytes ? null : (opening) => this._showOpening(request, opening);
        if (total >= this._workerReadBytes && EXCHANGE_FILE.test(name))
          native = await this._readInWorker(name, bytes, abort.signal, partial, opened);
        else
          this._dropReader();
        if (request !== this._request || !this._control) throw superseded();
        const score = native ? native.bytes : bytes;
        // Into the engine's memory once; it reads the bytes in place.
        // The score changes under a print job: it ends.
        this._cancelPrint();
        this._playWanted = (this._playWanted || 0) + 1; // a Play waiting for its output was for the score before
        this._control.receive(score.length).set(score);
        this._fire('progress', { FileName: address, phase: 'read', loaded: total, total });
        const outcome = this._control.loadReceived(name, !!native, partial);
        if (outcome.error !== undefined) throw new Error(outcome.error);
        const warning = native ? native.warning : outcome.warning;
        this._fileName = address;
        this._shown = true;
        // The page is drawn in a turn of its own: reading the score and
        // drawing its first page are two shorter waits for the reader. The
        // view it invalidated is drawn then, once, not also in a frame between.
        this._cancelFrame();
        await yieldToPage();
        if (request !== this._request || !this._control) throw superseded();
        this._showStatus(null);
        this._cancelFrame();
        this._endOpening();
        this._control.paintAll();
        this._fire('OnPaint');
        this._updateTools();
        this._autoSize();
        // The score has loaded once every page is laid out; a score that
        // replaced this one first supersedes it.
        if (!await this._layOutPending()) throw superseded();
        if (warning) this._fire('warning', { FileName: this._fileName, message: warning });
        this._fire('load', { FileName: this._fileName, Title: this._control.title() });
      } catch (e) {
        const error = abort.signal.aborted && e.name === 'AbortError' && request !== this._request ? superseded() : e;
        if (this._abort === abort) this._abort = null;
        if (request === this._request) {
          this._dropReader();
          // A file refused after its opening was shown shows nothing of it.
          if (this._endOpening() && this._control) this._control.paintAll();
          // The view says why it shows no score; a score shown stays.
          this._showStatus(this._shown ? null : 'failed', name, 0, error.message || String(error));
        }
        this._fail(error, address);
        throw error;
      }
      if (this._abort === abort) this._abort = null;
    }

    // Lays out the pages of the score shown that are still to be laid out, a
    // slice at a time, the page's timers and input running between the
    // slices. Resolves true once every page is laid out, false when another
    // score (or the control's end) came first: the slices end then. What
    // needs every page (the page count, a command, a click, a key, Print,
    // Play) finishes the layout at once in the engine.
    _layOutPending() {
      const run = {};
      this._layoutRun = run;
      return new Promise((resolve, reject) => {
        const slice = () => {
          if (this._layoutRun !== run || !this._control) {
            resolve(false);
            return;
          }
          let more;
          try {
            more = this._control.layOutMore(this._layoutSliceMs);
          } catch (e) {
            this._layoutRun = null;
            reject(e);
            return;
          }
          // The page buttons move the toolbar.
          this._updateTools();
          if (more) {
            setTimeout(slice, 0);
            return;
          }
          // The pages shown as the whole layout has them (their page buttons too).
          this._control.paint();
          this._layoutRun = null;
          resolve(true);
        };
        setTimeout(slice, 0);
      });
    }

    // What the view says over the score: "loading" with the file's name and
    // the kilobytes so far, "failed" with the message, or nothing (null).
    _showStatus(state, name, loaded, message) {
      const status = this.shadowRoot.querySelector('.status');
      status.hidden = !state;
      status.classList.toggle('failed', state === 'failed');
      status.classList.toggle('printing', state === 'printing');
      if (state === 'loading') status.textContent = 'Loading ' + name + '\u2026 ' + Math.floor(loaded / 1024) + ' KB';
      else if (state === 'failed' || state === 'printing') status.textContent = message;
      else status.textContent = '';
    }

    // Reports a download's progress: the status line and a "progress" event,
    // at most one a frame (due() says whether this frame's is still free) and
    // never twice for one size, so the last report always goes.
    _downloadProgress(address, name) {
      let frameDue = true, reported = -1;
      return {
        due: () => frameDue,
        report: (size, total) => {
          if (reported === size) return;
          reported = size;
          frameDue = false;
          requestAnimationFrame(() => { frameDue = true; });
          this._showStatus('loading', name, size);
          this._fire('progress', { FileName: address, phase: 'download', loaded: size, total });
        },
      };
    }

    // Fetches a score within the control's size limit (from the Content-Length
    // and while it streams), refuses another kind of file by its first bytes,
    // fires "progress" as it arrives and writes it once into the engine.
    // A download that brings no byte for _stallMs ends with an error naming
    // the server; the page has a turn every few megabytes, and "progress"
    // comes at most once a frame.
    async _download(url, allowed, name, address, signal, stale) {
      let worker = this._downloader;
      this._downloader = null;
      // A worker fetching another address (or within another limit) goes.
      const early = worker && worker.prefetched;
      if (early && (early.href !== url.href || early.limit !== this.maxBytes)) {
        worker.terminate();
        worker = null;
        // Nor is the opening of its file any use.
        if (this._reader && this._reader.early) this._reader.early.stale = true;
      }
      if (!worker) worker = startDownloadWorker();
      if (worker) return this._downloadInWorker(worker, url, allowed, name, address, signal);
      return this._downloadHere(url, allowed, name, address, signal, stale);
    }

    // The download in a worker: the page's thread sees the response, the
    // first bytes, the growing size and at last the whole body, and decides
    // as the download here does.
    _downloadInWorker(worker, url, allowed, name, address, signal) {
      const limit = this.maxBytes;
      const Module = this._module;
      return new Promise((resolve, reject) => {
        let watchdog = 0, origin = url.origin, length = 0, size = 0, ended = false;
        const end = (error, bytes) => {
          if (ended) return;
          ended = true;
          clearTimeout(watchdog);
          signal.removeEventListener('abort', cancel);
          worker.onmessage = worker.onerror = null;
          worker.terminate();
          if (error) reject(error);
          else resolve(bytes);
        };
        const cancel = () => end(abortError('The download was cancelled.'));
        const arm = () => {
          clearTimeout(watchdog);
          watchdog = setTimeout(() => end(new Error('The server at ' + origin + ' stopped sending: no byte of ' + url.href +
                                                    ' came for ' + Math.round(this._stallMs / 1000) + ' s.')),
                                this._stallMs);
        };
        const downloaded = this._downloadProgress(address, name);
        const progress = () => downloaded.report(size, length);
        const grown = (n) => {
          size = n;
          // The reading worker starts while the rest arrives.
          if (!this._reader && size >= this._workerReadBytes && EXCHANGE_FILE.test(name))
            this._reader = startReadingWorker();
          if (downloaded.due()) progress();
        };
        worker.onmessage = async (e) => {
          const m = e.data;
          try {
            arm();
            if (m.kind === 'unfetched') {
              clearTimeout(watchdog);
              end(await notFetched(url));
            } else if (m.kind === 'response') {
              length = m.length;
              // A redirect may lead only where the page allows.
              if (m.redirected && m.url) {
                const to = new URL(m.url);
                origin = to.origin;
                if (!allowed.allows(to.origin))
                  throw notAllowed('The address ' + url.href + ' was redirected to ' + to.origin +
                                   ', which the page does not allow.', allowed);
              }
              if (!m.ok)
                throw new Error('The server answered ' + m.status + (m.statusText ? ' ' + m.statusText : '') + ' for ' + url.href + '.');
              // A compressed body's length is smaller than the score it brings.
              if (length > limit) throw tooLarge(url, limit, length);
            } else if (m.kind === 'head') {
              const problem = Module.checkScoreHeader(name, m.head, false);
              if (problem) throw new Error(problem);
              grown(Math.max(size, m.head.length));
            } else if (m.kind === 'progress') {
              grown(m.size);
            } else if (m.kind === 'tooLarge') {
              throw tooLarge(url, limit, length > limit ? length : 0);
            } else if (m.kind === 'failed') {
              throw new Error('The download of ' + url.href + ' failed: ' + m.message);
            } else if (m.kind === 'done') {
              size = m.bytes.length;
              progress();
              const problem = Module.checkScoreHeader(name, m.bytes.subarray(0, Module.scoreHeaderBytes), true);
              if (problem) throw new Error(problem);
              end(null, m.bytes);
            }
          } catch (error) {
            end(error);
          }
        };
        // A worker that cannot start (its script refused) leaves the download here.
        worker.onerror = (e) => {
          e.preventDefault();
          if (ended) return;
          ended = true;
          clearTimeout(watchdog);
          signal.removeEventListener('abort', cancel);
          worker.terminate();
          this._downloadHere(url, allowed, name, address, signal, () => signal.aborted).then(resolve, reject);
        };
        signal.addEventListener('abort', cancel);
        if (signal.aborted) return cancel();
        arm();
        this._showStatus('loading', name, 0);
        // A download begun while the control started goes on from what it told.
        const early = worker.prefetched;
        worker.prefetched = null;
        if (early) for (const e of early.held) worker.onmessage(e);
        else worker.postMessage({ href: url.href, limit, headBytes: SCORE_HEADER_BYTES });
      });
    }

    // The download on the page's thread, where no worker can start.
    async _downloadHere(url, allowed, name, address, signal, stale) {
      const limit = this.maxBytes;
      const Module = this._module;
      // The load's own abort, and the watchdog's when the server stops sending.
      const fetching = new AbortController();
      const forward = () => fetching.abort();
      signal.addEventListener('abort', forward);
      let stalled = false, watchdog = 0, origin = url.origin;
      const arm = () => {
        clearTimeout(watchdog);
        watchdog = setTimeout(() => {
          stalled = true;
          fetching.abort();
        }, this._stallMs);
      };
      const stallError = () => new Error('The server at ' + origin + ' stopped sending: no byte of ' + url.href +
                                         ' came for ' + Math.round(this._stallMs / 1000) + ' s.');
      try {
        arm();
        let response;
        try {
          response = await fetch(url.href, { credentials: 'same-origin', redirect: 'follow', signal: fetching.signal });
        } catch (e) {
          if (stalled) throw stallError();
          if (signal.aborted) throw e;
          throw await notFetched(url);
        }
        // A redirect may lead only where the page allows.
        if (response.redirected && response.url) {
          const to = new URL(response.url);
          origin = to.origin;
          if (!allowed.allows(to.origin))
            throw notAllowed('The address ' + url.href + ' was redirected to ' + to.origin +
                             ', which the page does not allow.', allowed);
        }
        if (!response.ok) {
          throw new Error('The server answered ' + response.status + (response.statusText ? ' ' + response.statusText : '') +
                          ' for ' + url.href + '.');
        }
        // A compressed body's length is smaller than the score it brings.
        const length = Number(response.headers.get('Content-Length')) || 0;
        if (length > limit) {
          if (response.body) response.body.cancel().catch(() => {});
          throw tooLarge(url, limit, length);
        }
        const chunks = [];
        let size = 0, checked = false;
        const check = (complete) => {
          const head = new Uint8Array(Math.min(size, Module.scoreHeaderBytes));
          let at = 0;
          for (const c of chunks) {
            if (at >= head.length) break;
            const part = c.subarray(0, head.length - at);
            head.set(part, at);
            at += part.length;
          }
          const problem = Module.checkScoreHeader(name, head, complete);
          if (problem) throw new Error(problem);
          checked = complete || size >= Module.scoreHeaderBytes;
        };
        let sinceTurn = 0;
        const downloaded = this._downloadProgress(address, name);
        const progress = () => downloaded.report(size, length);
        const reader = response.body ? response.body.getReader() : { read: async () => ({ done: true }),
                                                                      cancel: async () => {} };
        try {
          for (;;) {
            arm();
            const { done, value } = await reader.read();
            if (done) break;
            if (stale()) throw abortError('superseded');
            size += value.length;
            if (size > limit) throw tooLarge(url, limit, length > limit ? length : 0);
            chunks.push(value);
            if (!checked) check(false);
            // The worker starts while the rest arrives.
            if (!this._reader && size >= this._workerReadBytes && EXCHANGE_FILE.test(name))
              this._reader = startReadingWorker();
            if (downloaded.due()) progress();
            sinceTurn += value.length;
            if (sinceTurn >= YIELD_BYTES) {
              sinceTurn = 0;
              await yieldToPage();
              if (stale()) throw abortError('superseded');
            }
          }
        } catch (e) {
          reader.cancel().catch(() => {});
          if (stalled) throw stallError();
          throw e;
        }
        clearTimeout(watchdog);
        progress();
        check(true);
        const bytes = new Uint8Array(size);
        let at = 0;
        for (const c of chunks) {
          bytes.set(c, at);
          at += c.length;
        }
        chunks.length = 0;
        return bytes;
      } finally {
        clearTimeout(watchdog);
        signal.removeEventListener('abort', forward);
      }
    }

    // The native score file the reading worker makes of a MIDI or MusicXML
    // file: rejects with the reader's message; null when no worker can read
    // here (the control reads the file itself then). A later load cancels
    // the reading: the worker is ended, as it is once it has answered.
    _readInWorker(name, bytes, signal, partial, opened) {
      if (signal.aborted) return Promise.reject(abortError('The reading was cancelled.'));
      // A worker reading another file's opening is no use.
      let early = this._reader && this._reader.early;
      if (early && (early.stale || early.name !== name)) {
        this._dropReader();
        early = null;
      }
      if (!this._reader) this._reader = startReadingWorker();
      const worker = this._reader;
      if (!worker) return Promise.resolve(null);
      worker.early = null;
      return new Promise((resolve, reject) => {
        const done = () => {
          signal.removeEventListener('abort', cancel);
          worker.onmessage = null;
          worker.onerror = null;
        };
        const cancel = () => {
          done();
          this._dropReader();
          reject(abortError('The reading was cancelled.'));
        };
        signal.addEventListener('abort', cancel);
        // One reading a worker: its engine's memory goes with it.
        worker.onmessage = (e) => {
          const m = e.data;
          if (m.opening) {
            if (opened) opened(m.opening);
            return;
          }
          done();
          this._dropReader();
          if (m.bytes) resolve({ bytes: new Uint8Array(m.bytes), warning: m.warning || '' });
          else if (m.error !== undefined) reject(new Error(m.error));
          else resolve(null);
        };
        // A worker that cannot start (its script refused) leaves the reading here.
        worker.onerror = (e) => {
          e.preventDefault();
          done();
          this._dropReader();
          resolve(null);
        };
        // A copy: the bytes stay here for a worker that cannot read. The
        // opening read already is shown as soon as it is here.
        if (early) for (const e of early.held) worker.onmessage(e);
        worker.postMessage({ id: 1, name, bytes, partial: !!partial, language: this.Language, opening: !!opened && !early,
                             view: this._openingView() });
      });
    }

    _dropReader() {
      if (this._reader) this._reader.terminate();
      this._reader = null;
    }

    // The control's interface: properties, methods and events by the same names.
    get FileName() { return this._fileName; }
    set FileName(v) { this.load(v).catch(() => {}); }
    get Visible() { return this._props.Visible; }
    set Visible(v) { this._props.Visible = !!v; this.style.visibility = v ? '' : 'hidden'; }
    get AutoScroll() { return this._props.AutoScroll; }
    set AutoScroll(v) { this._props.AutoScroll = !!v; }
    get AutoSize() { return this._props.AutoSize; }
    set AutoSize(v) {
      this._props.AutoSize = !!v;
      this._autoSize();
    }
    get AxBorderStyle() { return this._props.AxBorderStyle; }
    set AxBorderStyle(v) {
      this._props.AxBorderStyle = v | 0;
      this.style.border = ['none', '1px solid #000', '2px inset #aaa', '2px outset #aaa'][v | 0] || 'none';
    }
    // The caption is the control's accessible name.
    get Caption() { return this._props.Caption; }
    set Caption(v) {
      this._props.Caption = String(v);
      this.setAttribute('aria-label', this._props.Caption);
    }
    get Color() { return this._props.Color; }
    set Color(v) { this._props.Color = v | 0; this.style.background = registry.color(v | 0); }
    // The font of the control's own texts: its menus, toolbar and page chooser.
    get Font() { return Object.assign({}, this._props.Font); }
    set Font(v) {
      const f = Object.assign({}, this._props.Font, v);
      this._props.Font = { Name: String(f.Name), Size: Number(f.Size) || 8 };
      this._applyFont();
    }
    _applyFont() {
      const f = this._props.Font;
      const face = FACES[f.Name.toLowerCase()];
      const family = '"' + f.Name.replace(/["\\<>{};]/g, '') + '"' + (face ? ', "' + face + '"' : '') + ', sans-serif';
      // Points at the form's 96 pixels an inch.
      const size = +(f.Size * 96 / 72).toFixed(2);
      this.shadowRoot.querySelector('style.font').textContent = `:host { font-family: ${family}; font-size: ${size}px; }`;
    }
    // Off: Ctrl+Space and Ctrl with the keypad's + and - do nothing.
    get KeyPreview() { return this._props.KeyPreview; }
    set KeyPreview(v) {
      this._props.KeyPreview = !!v;
      if (this._control) this._control.setKeyPreview(this._props.KeyPreview);
    }
    get PixelsPerInch() { return this._props.PixelsPerInch; }
    set PixelsPerInch(v) { this._props.PixelsPerInch = v | 0; }
    get PrintScale() { return this._props.PrintScale; }
    set PrintScale(v) { this._props.PrintScale = v | 0; }
    get Scaled() { return this._props.Scaled; }
    set Scaled(v) { this._props.Scaled = !!v; }
    get Active() { return document.activeElement === this; }
    get DropTarget() { return this._props.DropTarget; }
    set DropTarget(v) { this._props.DropTarget = !!v; }
    get HelpFile() { return this._props.HelpFile; }
    set HelpFile(v) { this._props.HelpFile = String(v); }
    get DoubleBuffered() { return this._props.DoubleBuffered; }
    set DoubleBuffered(v) { this._props.DoubleBuffered = !!v; }
    get AlignDisabled() { return false; }
    get VisibleDockClientCount() { return 0; }
    // Off: the view, the toolbar and the menus take no input, and the control's
    // methods do nothing.
    get Enabled() { return this._props.Enabled; }
    set Enabled(v) {
      this._props.Enabled = !!v;
      if (!v) this._closePopups();
      this.setAttribute('aria-disabled', v ? 'false' : 'true');
      this._updateTools();
    }
    // The pointer over the control where the view shows its default one.
    get Cursor() { return this._props.Cursor; }
    set Cursor(v) {
      this._props.Cursor = v << 16 >> 16;
      this._showCursor();
    }
    get HelpType() { return this._props.HelpType; }
    set HelpType(v) { this._props.HelpType = v | 0; }
    get HelpKeyword() { return this._props.HelpKeyword; }
    set HelpKeyword(v) { this._props.HelpKeyword = String(v); }

    // Commands of the form, for scripts of the page.
    get ready() { return this._readyPromise; }
    Play() { this._command('APlay'); }
    Stop() { this._command('AStop'); }
    Print() { this._command('APrint'); }
    GotoBegin() { this._command('AGotoBegin'); }
    GotoEnd() { this._command('AGotoEnd'); }
    ZoomIn() { this._command('AZoomIn'); }
    ZoomOut() { this._command('AZoomout'); }
    get Zoom() { return this._control ? this._control.zoom() : 100; }
    get Playing() { return this._control ? this._control.playing() : false; }
    get PageCount() { return this._control ? this._control.pageCount() : 0; }
    get Title() { return this._control ? this._control.title() : ''; }
    get Language() { return this._control ? this._control.language() : 'ENU'; }
    Command(name) { return this._command(name); }
    // A Play that waits for its output (the browser's MIDI answer, the
    // synthesizer loading) starts only if no Stop or other score came since.
    _wantPlay() { return (this._playWanted = (this._playWanted || 0) + 1); }
    _stillWanted(wanted) { return this._playWanted === wanted && !!this._control && !this._control.playing(); }
    _command(name) {
      if (!this._control || !this.Enabled) return false;
      if (name === 'AStop' || name === 'MITStop' || name === 'MIStop') this._playWanted = (this._playWanted || 0) + 1;
      // Choosing the MIDI item asks the browser for its outputs.
      const device = /^MIDevice(\d+)$/.exec(name);
      if (device && this._outputs[+device[1]] && this._outputs[+device[1]].request) {
        this._askMidi(true);
        return true;
      }
      const done = this._control.command(name);
      this._updateTools();
      this._autoSize();
      return done;
    }
  }

  // Object tags of published pages become elements with their "FileName"
  // and "AllowedOrigins" parameters, also those a script adds later. The
  // element keeps the tag's id, class, style, title, data- and aria-
  // attributes (a page's style and scripts find it as they found the tag);
  // its width and height become its size where its style sets none.
  function upgradeObjects(root) {
    const objects = root.matches && root.matches('object[classid]') ? [root] : [];
    if (root.querySelectorAll) objects.push(...root.querySelectorAll('object[classid]'));
    for (const object of objects) {
      const id = object.getAttribute('classid').replace(/^clsid:/i, '').replace(/[{}]/g, '').toUpperCase();
      if (id !== CLASS_ID || !object.parentNode) continue;
      const element = document.createElement('corvantide-score');
      const params = Array.from(object.querySelectorAll('param'));
      const named = (name) => params.find((p) => (p.getAttribute('name') || '').toLowerCase() === name);
      const param = named('filename');
      const origins = named('allowedorigins');
      for (const a of Array.from(object.attributes)) {
        const n = a.name.toLowerCase();
        if (['id', 'class', 'style', 'title'].includes(n) || n.startsWith('data-') || n.startsWith('aria-'))
          element.setAttribute(a.name, a.value);
      }
      for (const dim of ['width', 'height']) {
        const v = object.getAttribute(dim);
        if (v && !element.style[dim]) element.style[dim] = /^\d+$/.test(v) ? v + 'px' : v;
      }
      if (origins) element.setAttribute('allowed-origins', origins.getAttribute('value') || '');
      if (param) element.setAttribute('file', param.getAttribute('value') || '');
      object.replaceWith(element);
    }
  }

  function watchObjects() {
    upgradeObjects(document);
    new MutationObserver((records) => {
      for (const r of records) for (const node of r.addedNodes) if (node.nodeType === 1) upgradeObjects(node);
    }).observe(document.documentElement, { childList: true, subtree: true });
  }

  if (!customElements.get('corvantide-score')) customElements.define('corvantide-score', CorvantideScore);
  window.CorvantideScoreClassId = CLASS_ID;
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watchObjects);
  else watchObjects();
})();
