// Vireo's own small stand-in for the map service's JavaScript API: exactly the
// calls our map page makes (LatLng, Map, Marker, Polyline, MapTypeId.ROADMAP,
// event.addDomListener), drawn by Leaflet, which the program carries inside.
//
// The browser injects this before the page's own scripts run and refuses the
// page's request for the service's script, so the map works with no network
// and no account, and the page file stays the same as it would be for the
// real service. Nothing here throws on odd input or on calls in an unexpected
// order, and nothing is fetched but the tiles of the source the program
// hands over (none for the plain ground).
//
// The page's map fills the whole view, whatever size the page gives its
// box, with the tiles' attribution in its bottom right corner.
//
// The program keeps a map that is showing up to date through
// vireoMap.update(...) instead of loading the page again every second; the
// user may pan and zoom the map meanwhile.
//
// The script is written as Leaflet's own code is: a Leaflet class for each
// behaviour with a factory beside it, all kept in Vireo (Vireo.Route and
// Vireo.route, as L.Polyline and L.polyline). The files, joined in one
// function by the program (MapBrowser.cpp names them in order):
//   setup.js    what the others share: the program's settings, the test of
//               a place, the pictures, and Leaflet, loaded when first needed
//   ground.js   the grid sheet, the tiles and their attribution
//   route.js    the marker's picture, the route in pieces, the drive's
//               lines under it
//   follow.js   the step that keeps the marker in the middle of the view
//   pick.js     a click on the drive's lines, which the program seeks to
//   service.js  the map service's objects: LatLng, Map, Marker, Polyline
//   program.js  the program's way in: updates of the route, the drive
//   api.js      the names the page and the program call, a thin layer over
//               the factories

/* exported MIN_ZOOM, MAX_ZOOM, DRAWN_MARGIN, PIECE, GRID_MARGIN, ROUTE_REACH, MAP_TYPES, isPlace,
            clampedNumber, tileSource, greatCircle, DEFAULT_PIN, GRID_IMAGE, onLeaflet, vireo */

// What the program hands over, in a global removed at once: the tile
// layer's fields and Leaflet's style as JSON values, Leaflet itself as a
// function that runs it.
var config = window.__vireoMapConfig || {};
try {
    delete window.__vireoMapConfig;
} catch (e) {
    /* nothing to clean up */
}

var BACKGROUND = '#f2efe9';
var GRID = '#e3dfd6';
var MIN_ZOOM = 0, MAX_ZOOM = 19;
var MAX_TILE_ZOOM = 22; // the closest zoom a tile source may have
var DRAWN_MARGIN = 1; // around the view where the route is drawn, in views
var PIECE = 128; // points in one piece of a drawn line
var GRID_MARGIN = 0.5; // around the view where the grid is drawn, in views
var ROUTE_REACH = 30; // how near the drive's lines a click picks them, in pixels

// The map service's map types; our map is always a road map.
var MAP_TYPES = {
    ROADMAP: 'roadmap',
    SATELLITE: 'satellite',
    HYBRID: 'hybrid',
    TERRAIN: 'terrain'
};

// A real place on the map: both numbers finite, latitude within the poles,
// longitude within one turn of the globe. Points that are not are left out
// of lines and hide a marker; they never reach Leaflet. (The program's own
// test, IsPlace, is the same.)
function isPlace(lat, lng) {
    return typeof lat === 'number' && typeof lng === 'number' && isFinite(lat) &&
        isFinite(lng) && Math.abs(lat) <= 90 && Math.abs(lng) <= 180;
}

function clampedNumber(value, min, max, fallback) {
    var n = Number(value);
    return isFinite(n) ? Math.max(min, Math.min(max, n)) : fallback;
}

function text(value) {
    return typeof value === 'string' ? value : '';
}

// The tile source the program hands over: an address template ("" for
// the ground alone), the zooms it has tiles for and its attribution.
// Beyond its highest zoom the map scales those tiles up; it may come
// closer than that as far as MAX_ZOOM.
var tileSource = (function () {
    var min = Math.round(clampedNumber(config.minZoom, 0, MAX_TILE_ZOOM, MIN_ZOOM));
    var max = Math.round(clampedNumber(config.maxNativeZoom, min, MAX_TILE_ZOOM, MAX_ZOOM));
    var link = text(config.attributionUrl);
    return {
        url: text(config.tileUrl),
        minZoom: min,
        maxNativeZoom: max,
        maxZoom: Math.max(MAX_ZOOM, max),
        attribution: text(config.attribution),
        attributionUrl: /^https:\/\//.test(link) ? link : ''
    };
})();

// Points along the great circle from a to b (both [lat, lng]), so that
// long geodesic segments bend as they do on the real map (one point per
// second of driving never needs it, but the page asks for geodesic
// lines). The longitudes run on from a's, so a line over the 180th
// meridian takes the short way.
function greatCircle(a, b, out) {
    var rad = Math.PI / 180;
    var lat1 = a[0] * rad, lng1 = a[1] * rad, lat2 = b[0] * rad, lng2 = b[1] * rad;
    var h = Math.pow(Math.sin((lat2 - lat1) / 2), 2) +
        Math.cos(lat1) * Math.cos(lat2) * Math.pow(Math.sin((lng2 - lng1) / 2), 2);
    var d = 2 * Math.asin(Math.min(1, Math.sqrt(h)));
    var steps = Math.min(256, Math.ceil(d / 0.005)); // about 30 km per step
    var last = a[1];
    function push(lat, lng) {
        while (lng - last > 180)
            lng -= 360;
        while (last - lng > 180)
            lng += 360;
        last = lng;
        out.push([lat, lng]);
    }
    if (!(steps > 1)) {
        push(b[0], b[1]);
        return;
    }
    for (var i = 1; i <= steps; ++i) {
        var f = i / steps;
        var p = Math.sin((1 - f) * d) / Math.sin(d), q = Math.sin(f * d) / Math.sin(d);
        var x = p * Math.cos(lat1) * Math.cos(lng1) + q * Math.cos(lat2) * Math.cos(lng2);
        var y = p * Math.cos(lat1) * Math.sin(lng1) + q * Math.cos(lat2) * Math.sin(lng2);
        var z = p * Math.sin(lat1) + q * Math.sin(lat2);
        push(Math.atan2(z, Math.sqrt(x * x + y * y)) / rad, Math.atan2(y, x) / rad);
    }
}

// A simple pin for a marker without a picture, or whose picture is missing.
var DEFAULT_PIN = 'data:image/svg+xml,' + encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" width="22" height="34" viewBox="0 0 22 34">' +
    '<path d="M11 33C11 33 1 19 1 11a10 10 0 0 1 20 0c0 8-10 22-10 22z" fill="#ea4335" ' +
    'stroke="#a52714" stroke-width="1.5"/>' +
    '<circle cx="11" cy="11" r="3.5" fill="#a52714"/></svg>');

// Faint tile boundaries on the light ground, so that a moving map shows
// that it moves.
var GRID_IMAGE = 'url("data:image/svg+xml,' + encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256">' +
    '<path d="M0.5 0V256M0 0.5H256" stroke="' + GRID + '" fill="none"/></svg>') + '")';

// ---- Leaflet and our classes over it -----------------------------------

// Our classes and their factories, once Leaflet is there; Vireo.L is that
// Leaflet.
var Vireo = {};

// Each file's definitions, made in order when Leaflet is loaded.
var definitions = [];

// Keeps define(L) for the moment Leaflet is loaded: it defines a file's
// classes over it, once.
function onLeaflet(define) {
    definitions.push(define);
}

// Our classes, Leaflet loaded and they defined the first time they are
// asked for: Leaflet looks at the document, which does not exist yet when
// this script runs. Null when the program handed over no Leaflet.
function vireo() {
    if (Vireo.L)
        return Vireo;
    if (typeof config.leaflet !== 'function')
        return null;
    var before = window.L;
    config.leaflet();
    var L = window.L || null;
    if (L && typeof L.noConflict === 'function')
        L.noConflict(); // the page's own names stay its own
    window.L = before;
    if (!L)
        return null;
    Vireo.L = L;
    definitions.forEach(function (define) {
        define(L);
    });
    addStyle();
    return Vireo;
}

function addStyle() {
    if (!document.head)
        return;
    var style = document.createElement('style');
    style.textContent = (typeof config.css === 'string' ? config.css : '') +
        '.leaflet-container{background:' + BACKGROUND + ';font:10px sans-serif}' +
        '.leaflet-control-scale-line{font-size:10px}' +
        '.leaflet-container.vireo-on-route{cursor:pointer}' +
        // However long an attribution a source brings, it keeps to a strip
        // at the bottom of the map.
        '.vireo-attribution{max-width:calc(100vw - 10px);max-height:3.6em;' +
        'overflow:hidden;overflow-wrap:anywhere}';
    document.head.appendChild(style);
}
