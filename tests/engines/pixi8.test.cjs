// The PixiJS test with PixiJS 8 (installed beside version 7 as "pixi.js-8").
'use strict';
process.env.PIXI_PACKAGE = 'pixi.js-8';
require('./pixi.test.cjs');
