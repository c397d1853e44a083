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
// The drawing is done by a few Leaflet classes, defined once when Leaflet is
// first needed (see defineClasses): the grid sheet, the tiles, their
// attribution, the route in pieces and the follow step. The service's names
// below them only keep the page's objects and hand their calls on.
(function () {
    'use strict';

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

    // Leaflet is evaluated when the first map is made: it looks at the
    // document, which does not exist yet when this runs. Our classes over
    // it are made at the same moment.
    var L = null;
    var Vireo = null;

    function leaflet() {
        if (L)
            return L;
        if (typeof config.leaflet !== 'function')
            return null;
        var before = window.L;
        config.leaflet();
        L = window.L || null;
        if (L && typeof L.noConflict === 'function')
            L.noConflict(); // the page's own names stay its own
        window.L = before;
        if (!L)
            return null;
        Vireo = defineClasses(L);
        if (document.head) {
            var style = document.createElement('style');
            style.textContent = (typeof config.css === 'string' ? config.css : '') +
                '.leaflet-container{background:' + BACKGROUND + ';font:10px sans-serif}' +
                '.leaflet-control-scale-line{font-size:10px}' +
                // However long an attribution a source brings, it keeps to
                // a strip at the bottom of the map.
                '.vireo-attribution{max-width:calc(100vw - 10px);max-height:3.6em;' +
                'overflow:hidden;overflow-wrap:anywhere}';
            document.head.appendChild(style);
        }
        return L;
    }

    // A real place on the map: both numbers finite, latitude within the
    // poles, longitude within one turn of the globe. Points that are not are
    // left out of lines and hide a marker; they never reach Leaflet.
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
    var tiles = (function () {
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
    var GRID_MARGIN = 0.5; // around the view, in views

    // ---- the Leaflet classes ----------------------------------------------

    // The same Leaflet as the outer L, once it is there.
    // eslint-disable-next-line no-shadow
    function defineClasses(L) {
        // A marker's picture sits with the middle of its bottom edge on its
        // point, like the service's markers, at whatever size the picture
        // has: it is placed once it has loaded and shown only then. A missing
        // picture gives way to the default pin.
        var PictureIcon = L.Icon.extend({
            options: {className: 'vireo-marker'},

            createIcon: function (oldIcon) {
                var img = L.Icon.prototype.createIcon.call(this, oldIcon);
                if (!PictureIcon.placeOnPoint(img)) {
                    img.style.visibility = 'hidden';
                    img.addEventListener('load', function () {
                        PictureIcon.placeOnPoint(img);
                    });
                    img.addEventListener('error', function () {
                        if (img.src !== DEFAULT_PIN)
                            img.src = DEFAULT_PIN; // a missing picture still shows where we are
                    });
                }
                return img;
            },

            statics: {
                placeOnPoint: function (img) {
                    if (!img.complete || !img.naturalWidth)
                        return false;
                    img.style.marginLeft = -Math.round(img.naturalWidth / 2) + 'px';
                    img.style.marginTop = -img.naturalHeight + 'px';
                    img.style.visibility = '';
                    return true;
                }
            }
        });

        // The ground's grid, drawn on one sheet under the route, larger than
        // the view, which moves with the map: following the marker shifts it
        // as it is, and it is drawn anew only when the view nears its edge
        // (or the zoom changes). One sheet rather than an element per tile
        // keeps each step of the map cheap for the browser.
        var GridSheet = L.Layer.extend({
            onAdd: function (map) {
                // Under every tile layer in the same pane: failed or missing
                // tiles leave the grid.
                this._sheet = L.DomUtil.create('div', 'leaflet-layer', map.getPane('tilePane'));
                this._sheet.style.zIndex = 0;
                this._sheet.style.backgroundImage = GRID_IMAGE;
                this._covers = null;
                this.place();
            },

            onRemove: function () {
                L.DomUtil.remove(this._sheet);
                this._sheet = null;
            },

            getEvents: function () {
                return {move: this.place, moveend: this.place, viewreset: this.place,
                        zoomend: this.place, resize: this.place};
            },

            // Covers the view and a margin with the sheet, unless it does.
            place: function () {
                var map = this._map;
                if (!map || !this._sheet)
                    return;
                var view = map.getPixelBounds();
                var origin = map.getPixelOrigin();
                var zoom = map.getZoom();
                if (this._covers && this._zoom === zoom && this._origin.equals(origin) &&
                    this._covers.contains(view))
                    return;
                var size = view.getSize();
                var margin = L.point(Math.ceil(size.x * GRID_MARGIN),
                                     Math.ceil(size.y * GRID_MARGIN));
                var min = view.min.subtract(margin).divideBy(256).floor().multiplyBy(256);
                var max = view.max.add(margin).divideBy(256).ceil().multiplyBy(256);
                this._covers = L.bounds(min, max);
                this._zoom = zoom;
                this._origin = origin;
                this._sheet.style.width = (max.x - min.x) + 'px';
                this._sheet.style.height = (max.y - min.y) + 'px';
                L.DomUtil.setPosition(this._sheet, min.subtract(origin));
            }
        });

        // Raster tiles from the source's address template, over the grid
        // sheet. Only the tiles the view shows are asked for, a new zoom's
        // when the zoom has settled; a few out of view are kept for a step
        // back. A tile that fails is hidden, so the grid shows there.
        var Tiles = L.TileLayer.extend({
            options: {
                minZoom: MIN_ZOOM,
                maxZoom: MAX_ZOOM,
                keepBuffer: 1,
                updateWhenZooming: false
            },

            initialize: function (url, options) {
                L.TileLayer.prototype.initialize.call(this, url, options);
                this.on('tileerror', this._hideTile, this);
            },

            // An address template with a name Leaflet has no value for gives
            // no address, hence a failed tile, instead of an exception.
            getTileUrl: function (coords) {
                try {
                    return L.TileLayer.prototype.getTileUrl.call(this, coords);
                } catch (e) {
                    return '';
                }
            },

            _hideTile: function (e) {
                if (e.tile)
                    e.tile.style.visibility = 'hidden';
            }
        });

        // Who made the tiles, as plain text (it may come from a file), with
        // a link to their page when there is one; a click on it leaves the
        // map to the program, which opens the desktop's browser.
        var Attribution = L.Control.extend({
            options: {position: 'bottomright', text: '', url: ''},

            onAdd: function () {
                var box = L.DomUtil.create('div', 'leaflet-control-attribution vireo-attribution');
                L.DomEvent.disableClickPropagation(box);
                var holder = box;
                if (this.options.url) {
                    holder = L.DomUtil.create('a', '', box);
                    holder.href = this.options.url;
                    holder.target = '_blank';
                }
                holder.textContent = this.options.text;
                return box;
            }
        });

        // A line drawn in pieces of at most PIECE points, each piece starting
        // where the one before ends. A point added to a long route then
        // redraws only the last piece, not the whole drive. With the geodesic
        // option the line between two points follows the great circle.
        var Route = L.FeatureGroup.extend({
            options: {geodesic: false},

            initialize: function (latlngs, options) {
                L.setOptions(this, options);
                L.FeatureGroup.prototype.initialize.call(this);
                this._style = {};
                this.setLatLngs(latlngs || []);
            },

            // Line options (colour, opacity, weight...) for every piece.
            setStyle: function (style) {
                this._style = L.extend({}, style);
                return L.FeatureGroup.prototype.setStyle.call(this, style);
            },

            // Draws the line anew through latlngs ([lat, lng] each).
            setLatLngs: function (latlngs) {
                this.clearLayers();
                this._pieces = [];
                this._drawn = [];
                this._shown = 0; // points of _drawn in the pieces
                return this.addLatLngs(latlngs);
            },

            // Appends latlngs to the line already drawn (the route of a drive
            // only grows while it plays, by a point a second).
            addLatLngs: function (latlngs) {
                for (var i = 0; i < latlngs.length; ++i) {
                    var p = latlngs[i];
                    var prev = this._drawn.length ? this._drawn[this._drawn.length - 1] : null;
                    if (!prev)
                        this._drawn.push([p[0], p[1]]);
                    else if (this.options.geodesic)
                        greatCircle(prev, p, this._drawn);
                    else
                        this._drawn.push([p[0], prev[1] + ((p[1] - prev[1] + 540) % 360) - 180]);
                }
                this._drawNew();
                return this;
            },

            _drawNew: function () {
                while (this._shown < this._drawn.length) {
                    var last = this._pieces.length ? this._pieces[this._pieces.length - 1] : null;
                    var held = last ? last.getLatLngs() : [];
                    if (!last || held.length >= PIECE) {
                        held = last ? [this._drawn[this._shown - 1]] : [];
                        last = L.polyline(held, this._style);
                        this._pieces.push(last);
                        this.addLayer(last);
                    }
                    var take = this._drawn.slice(this._shown, this._shown + PIECE - held.length);
                    last.setLatLngs(held.concat(take));
                    this._shown += take.length;
                }
            }
        });

        // What the layers have drawn, in pixels of the current zoom: the
        // tiles for the view at their last update.
        function tilesOf(view, tile) {
            return L.bounds(L.point(Math.floor(view.min.x / tile.x) * tile.x,
                                    Math.floor(view.min.y / tile.y) * tile.y),
                            L.point(Math.ceil(view.max.x / tile.x) * tile.x,
                                    Math.ceil(view.max.y / tile.y) * tile.y));
        }

        // Keeps a point (the marker) in the middle of the view, cheaply. A
        // step that stays inside what the layers have drawn only shifts the
        // map's pane, and the browser shows the same pixels shifted; a step
        // into new tiles also tells the tiles (as a drag does); a step off
        // the drawn route is a full move, after which the route is drawn for
        // the new view and its margin (see the renderer's padding).
        // While the user holds the map, the map does not jump to the marker.
        var Follow = L.Handler.extend({
            addHooks: function () {
                this._holding = false;
                this._routeDrawn = this._tilesDrawn = null;
                this._map.on('mousedown', this._hold, this);
                this._map.on('moveend zoomend', this._noteFullMove, this);
                L.DomEvent.on(window, 'mouseup', this._release, this);
            },

            removeHooks: function () {
                this._map.off('mousedown', this._hold, this);
                this._map.off('moveend zoomend', this._noteFullMove, this);
                L.DomEvent.off(window, 'mouseup', this._release, this);
            },

            // True while the user moves the map (holds it, drags or zooms it).
            moving: function () {
                var map = this._map;
                return this._holding || map._animatingZoom ||
                    (map.dragging && map.dragging.moving && map.dragging.moving());
            },

            // Brings latlng to the view's middle; true when that was done by
            // shifting the pane.
            follow: function (latlng) {
                var map = this._map;
                var size = map.getSize();
                var offset = map.latLngToContainerPoint(latlng).subtract(size.divideBy(2)).round();
                if (!offset.x && !offset.y)
                    return false;
                var pane = map.getPane('mapPane');
                var view = map.getPixelBounds();
                var next = L.bounds(view.min.add(offset), view.max.add(offset));
                if (!this._routeDrawn || !this._routeDrawn.contains(next) ||
                    !size.contains(offset) || !pane) {
                    map.setView(latlng, map.getZoom(), {animate: false});
                    return false;
                }
                L.DomUtil.setPosition(pane, L.DomUtil.getPosition(pane).subtract(offset));
                if (this._tilesDrawn && !this._tilesDrawn.contains(next)) {
                    map.fire('move');
                    this._noteDrawn(false);
                } else {
                    map.eachLayer(function (layer) {
                        if (layer instanceof GridSheet)
                            layer.place();
                    });
                }
                return true;
            },

            _hold: function () {
                this._holding = true;
            },

            _release: function () {
                this._holding = false;
            },

            _noteFullMove: function () {
                this._noteDrawn(true);
            },

            // What the layers have drawn: the tiles for the view at their
            // last update, and the route for the view and a margin around it
            // at the last full move.
            _noteDrawn: function (full) {
                var map = this._map;
                var view = map.getPixelBounds();
                var tileSize = null;
                map.eachLayer(function (layer) {
                    if (layer instanceof L.GridLayer)
                        tileSize = layer.getTileSize();
                });
                this._tilesDrawn = tileSize ? tilesOf(view, tileSize) : null;
                if (full) {
                    var size = view.getSize();
                    var margin = L.point(Math.floor(size.x * DRAWN_MARGIN),
                                         Math.floor(size.y * DRAWN_MARGIN));
                    this._routeDrawn = L.bounds(view.min.subtract(margin), view.max.add(margin));
                }
            }
        });
        L.Map.mergeOptions({follow: false});
        L.Map.addInitHook('addHandler', 'follow', Follow);

        return {PictureIcon: PictureIcon, GridSheet: GridSheet, Tiles: Tiles,
                Attribution: Attribution, Route: Route, Follow: Follow};
    }

    // The ground under the route: the grid sheet, and the source's tiles
    // over it.
    function addGround(lmap) {
        new Vireo.GridSheet().addTo(lmap);
        if (tiles.url !== '') {
            new Vireo.Tiles(tiles.url, {minZoom: tiles.minZoom, maxZoom: tiles.maxZoom,
                                        maxNativeZoom: tiles.maxNativeZoom}).addTo(lmap);
        }
        if (tiles.attribution !== '')
            new Vireo.Attribution({text: tiles.attribution, url: tiles.attributionUrl}).addTo(lmap);
    }

    // The page's map box is smaller than the view that shows it; the map
    // takes the whole view instead (Leaflet follows the view's size).
    function fillView(div) {
        var style = div.style;
        style.position = 'absolute';
        style.left = style.top = '0';
        style.width = style.height = '100%';
        style.margin = style.padding = '0';
    }

    // ---- LatLng ---------------------------------------------------------

    function LatLng(lat, lng) {
        if (!(this instanceof LatLng))
            return new LatLng(lat, lng);
        if (lat !== null && typeof lat === 'object') { // a {lat, lng} literal
            lng = typeof lat.lng === 'function' ? lat.lng() : lat.lng;
            lat = typeof lat.lat === 'function' ? lat.lat() : lat.lat;
        }
        this.lat_ = Number(lat);
        this.lng_ = Number(lng);
    }
    LatLng.prototype.lat = function () {
        return this.lat_;
    };
    LatLng.prototype.lng = function () {
        return this.lng_;
    };
    LatLng.prototype.equals = function (other) {
        var o = toLatLng(other);
        return !!o && o.lat_ === this.lat_ && o.lng_ === this.lng_;
    };
    LatLng.prototype.toString = function () {
        return '(' + this.lat_ + ', ' + this.lng_ + ')';
    };
    LatLng.prototype.toJSON = function () {
        return {lat: this.lat_, lng: this.lng_};
    };

    function toLatLng(value) {
        if (value instanceof LatLng)
            return value;
        if (value !== null && typeof value === 'object' && 'lat' in value && 'lng' in value)
            return new LatLng(value);
        return null;
    }

    // A LatLng that is a real place, or null.
    function toPlace(value) {
        var p = toLatLng(value);
        return p && isPlace(p.lat_, p.lng_) ? p : null;
    }

    // ---- overlays (markers and polylines) ----------------------------------

    function setOverlayMap(overlay, map) {
        map = map instanceof Map ? map : null;
        if (overlay.map_ === map)
            return;
        if (overlay.map_)
            overlay.map_.remove_(overlay);
        overlay.map_ = map;
        if (map)
            map.add_(overlay);
        overlay.sync_();
    }

    function iconUrl(icon) {
        if (typeof icon === 'string' && icon !== '')
            return icon;
        if (icon && typeof icon === 'object' && typeof icon.url === 'string' && icon.url !== '')
            return icon.url;
        return DEFAULT_PIN;
    }

    function markerIcon(icon) {
        return new Vireo.PictureIcon({iconUrl: iconUrl(icon)});
    }

    function Marker(options) {
        if (!(this instanceof Marker))
            return new Marker(options);
        options = options || {};
        this.map_ = null;
        this.layer_ = null;
        this.position_ = toLatLng(options.position);
        this.icon_ = options.icon;
        this.visible_ = options.visible !== false;
        this.setMap(options.map);
    }
    Marker.prototype.setMap = function (map) {
        setOverlayMap(this, map);
    };
    Marker.prototype.getMap = function () {
        return this.map_;
    };
    Marker.prototype.setPosition = function (position) {
        this.position_ = toLatLng(position);
        this.sync_();
    };
    Marker.prototype.getPosition = function () {
        return this.position_;
    };
    Marker.prototype.setIcon = function (icon) {
        this.icon_ = icon;
        if (this.layer_)
            this.layer_.setIcon(markerIcon(icon));
    };
    Marker.prototype.getIcon = function () {
        return this.icon_;
    };
    Marker.prototype.setVisible = function (visible) {
        this.visible_ = !!visible;
        this.sync_();
    };
    // Brings the Leaflet marker in line: shown on a map at a real place,
    // otherwise off the map. The same picture stays while it moves.
    Marker.prototype.sync_ = function () {
        var lmap = this.map_ && this.map_.leaflet_;
        var place = toPlace(this.position_);
        if (!lmap || !place || !this.visible_) {
            if (this.layer_)
                this.layer_.remove();
            return;
        }
        var at = [place.lat_, place.lng_];
        if (!this.layer_) {
            this.layer_ = L.marker(at, {icon: markerIcon(this.icon_), interactive: false,
                                        keyboard: false});
        } else {
            this.layer_.setLatLng(at);
        }
        if (!lmap.hasLayer(this.layer_))
            this.layer_.addTo(lmap);
    };

    function Polyline(options) {
        if (!(this instanceof Polyline))
            return new Polyline(options);
        options = options || {};
        this.map_ = null;
        this.layer_ = null; // the Route drawn on the map
        this.path_ = [];
        this.setOptions(options);
        this.setMap(options.map);
    }
    Polyline.prototype.setOptions = function (options) {
        options = options || {};
        var geodesic = 'geodesic' in options ? !!options.geodesic : !!this.geodesic_;
        var path = 'path' in options ? options.path :
            geodesic !== !!this.geodesic_ ? this.path_.slice() : null;
        if (geodesic !== !!this.geodesic_ && this.layer_) {
            this.layer_.remove();
            this.layer_ = null; // drawn anew below
        }
        this.geodesic_ = geodesic;
        if (path)
            this.path_ = places(path);
        if ('strokeColor' in options || this.color_ === undefined)
            this.color_ = typeof options.strokeColor === 'string' ? options.strokeColor : '#000000';
        if ('strokeOpacity' in options || this.opacity_ === undefined)
            this.opacity_ = clampedNumber(options.strokeOpacity, 0, 1, 1);
        if ('strokeWeight' in options || this.weight_ === undefined)
            this.weight_ = clampedNumber(options.strokeWeight, 0, 64, 3);
        this.visible_ = options.visible !== false;
        if (this.layer_)
            this.layer_.setStyle(this.style_());
        this.sync_(true);
    };
    Polyline.prototype.style_ = function () {
        return {color: this.color_, opacity: this.opacity_, weight: this.weight_,
                interactive: false, lineJoin: 'round', lineCap: 'round'};
    };
    Polyline.prototype.setMap = function (map) {
        setOverlayMap(this, map);
    };
    Polyline.prototype.getMap = function () {
        return this.map_;
    };
    Polyline.prototype.setPath = function (path) {
        this.path_ = places(path);
        this.sync_(true);
    };
    Polyline.prototype.getPath = function () {
        return this.path_.slice();
    };
    Polyline.prototype.setVisible = function (visible) {
        this.visible_ = !!visible;
        this.sync_(false);
    };
    // Appends points to the line already drawn (the route of a drive only
    // grows while it plays, by a point a second).
    Polyline.prototype.extend_ = function (path) {
        var added = places(path);
        if (!added.length)
            return;
        this.path_ = this.path_.concat(added);
        var lmap = this.map_ && this.map_.leaflet_;
        if (this.layer_ && lmap && lmap.hasLayer(this.layer_))
            this.layer_.addLatLngs(added.map(latLngArray));
        else
            this.sync_(true);
    };
    Polyline.prototype.sync_ = function (pathChanged) {
        var lmap = this.map_ && this.map_.leaflet_;
        if (!lmap || !this.visible_) {
            if (this.layer_)
                this.layer_.remove();
            return;
        }
        if (!this.layer_) {
            this.layer_ = new Vireo.Route([], {geodesic: this.geodesic_}).setStyle(this.style_());
            pathChanged = true;
        }
        if (pathChanged)
            this.layer_.setLatLngs(this.path_.map(latLngArray));
        if (!lmap.hasLayer(this.layer_))
            this.layer_.addTo(lmap);
    };

    // Only real places go on a line.
    function places(path) {
        var out = [];
        if (path && typeof path.length === 'number') {
            for (var i = 0; i < path.length; ++i) {
                var p = toPlace(path[i]);
                if (p)
                    out.push(p);
            }
        }
        return out;
    }

    function latLngArray(p) {
        return [p.lat_, p.lng_];
    }

    // ---- the map ----------------------------------------------------------

    // The map the program keeps up to date: the first one made on the page's
    // map-canvas.
    var mainMap = null;

    function Map(div, options) {
        if (!(this instanceof Map))
            return new Map(div, options);
        options = options || {};
        this.div_ = div && div.nodeType === 1 ? div : null;
        this.zoom_ = Math.round(clampedNumber(options.zoom, MIN_ZOOM, MAX_ZOOM, MIN_ZOOM));
        this.pageZoom_ = this.zoom_;
        this.center_ = toPlace(options.center) || new LatLng(0, 0);
        this.mapTypeId_ = options.mapTypeId || MapTypeId.ROADMAP;
        this.overlays_ = [];
        this.leaflet_ = null;
        if (!this.div_ || !leaflet())
            return; // nothing to draw into; the calls still work
        if (this.div_.vireoMap_) // a map made again on the same element takes over
            this.div_.vireoMap_.detach_();
        this.div_.vireoMap_ = this;
        if (!mainMap)
            fillView(this.div_);
        try {
            this.leaflet_ = L.map(this.div_, {
                center: [this.center_.lat_, this.center_.lng_],
                zoom: this.zoom_,
                minZoom: MIN_ZOOM,
                maxZoom: tiles.maxZoom,
                attributionControl: false,
                fadeAnimation: false,
                follow: true,
                // Room around the view where the route is already drawn, so
                // that following the marker seldom has to draw it anew.
                renderer: L.svg({padding: DRAWN_MARGIN})
            });
        } catch (e) {
            this.leaflet_ = null;
            return;
        }
        addGround(this.leaflet_);
        L.control.scale({imperial: false, position: 'bottomleft'}).addTo(this.leaflet_);
        var self = this;
        this.leaflet_.on('moveend zoomend', function () {
            var c = self.leaflet_.getCenter();
            self.center_ = new LatLng(c.lat, c.lng);
            self.zoom_ = self.leaflet_.getZoom();
        });
        if (!mainMap)
            mainMap = this;
    }
    Map.prototype.detach_ = function () {
        this.overlays_.slice().forEach(function (o) {
            o.setMap(null);
        });
        if (this.leaflet_)
            this.leaflet_.remove();
        this.leaflet_ = null;
        if (mainMap === this)
            mainMap = null;
    };
    Map.prototype.setCenter = function (center) {
        var c = toPlace(center);
        if (!c)
            return;
        this.center_ = c;
        if (this.leaflet_)
            this.leaflet_.setView([c.lat_, c.lng_], this.leaflet_.getZoom(), {animate: false});
    };
    // Keeps the marker in the middle of the view (see Follow).
    Map.prototype.follow_ = function (c) {
        if (this.leaflet_.follow.follow([c.lat_, c.lng_]))
            this.center_ = c;
    };
    Map.prototype.getCenter = function () {
        return this.center_;
    };
    Map.prototype.setZoom = function (zoom) {
        this.zoom_ = Math.round(clampedNumber(zoom, MIN_ZOOM, MAX_ZOOM, this.zoom_));
        if (this.leaflet_)
            this.leaflet_.setZoom(this.zoom_, {animate: false});
    };
    Map.prototype.getZoom = function () {
        return this.zoom_;
    };
    Map.prototype.getDiv = function () {
        return this.div_;
    };
    Map.prototype.setMapTypeId = function (id) {
        this.mapTypeId_ = id;
    };
    Map.prototype.getMapTypeId = function () {
        return this.mapTypeId_;
    };
    Map.prototype.add_ = function (overlay) {
        if (this.overlays_.indexOf(overlay) < 0)
            this.overlays_.push(overlay);
    };
    Map.prototype.remove_ = function (overlay) {
        var i = this.overlays_.indexOf(overlay);
        if (i >= 0)
            this.overlays_.splice(i, 1);
        if (overlay.layer_)
            overlay.layer_.remove();
    };
    Map.prototype.first_ = function (Kind) {
        for (var i = 0; i < this.overlays_.length; ++i) {
            if (this.overlays_[i] instanceof Kind)
                return this.overlays_[i];
        }
        return null;
    };

    // ---- the program's updates --------------------------------------------

    // The map as the page would have made it, for a page whose script did
    // not run to the end (a coordinate text that is no number breaks it).
    function pageMap() {
        if (mainMap && mainMap.leaflet_)
            return mainMap;
        var div = document.getElementById('map-canvas');
        if (!div)
            return null;
        var map = new Map(div, {zoom: 17, center: new LatLng(0, 0)});
        return map.leaflet_ ? map : null;
    }

    function pairs(list) {
        var out = [];
        if (list && typeof list.length === 'number') {
            for (var i = 0; i + 1 < list.length; i += 2)
                out.push(new LatLng(list[i], list[i + 1]));
        }
        return out;
    }

    // data: route (latitude, longitude, latitude, ... of the points to add,
    // or of all points when replace), marker and centre ([lat, lng] or
    // null), reset (back to the page's zoom). Returns the number of points
    // on the route afterwards, -1 when there is no map to update.
    function update(data) {
        try {
            data = data || {};
            var map = pageMap();
            if (!map)
                return -1;
            var lmap = map.leaflet_;
            var line = map.first_(Polyline) ||
                new Polyline({map: map, geodesic: true, strokeColor: '#FF0000', strokeOpacity: 1.0,
                              strokeWeight: 2});
            var marker = map.first_(Marker) || new Marker({map: map, icon: 'maker.ico'});
            if (data.replace)
                line.setPath(pairs(data.route));
            else
                line.extend_(pairs(data.route));
            marker.setPosition(data.marker ? new LatLng(data.marker[0], data.marker[1]) : null);
            var zoom = data.reset ? map.pageZoom_ : lmap.getZoom();
            var centre = data.centre ? toPlace(new LatLng(data.centre[0], data.centre[1])) : null;
            // The map follows the marker at the zoom the user chose, unless
            // the user is moving it just now.
            var moving = lmap.follow.moving();
            if (centre && !data.reset && !moving && zoom === lmap.getZoom())
                map.follow_(centre);
            else if (centre && (!moving || data.reset))
                lmap.setView([centre.lat_, centre.lng_], zoom, {animate: false});
            else if (zoom !== lmap.getZoom())
                lmap.setZoom(zoom, {animate: false});
            return line.path_.length;
        } catch (e) {
            // Reported where the view (and its tests) keep errors; the
            // program then loads the page whole.
            console.error('map update failed: ' + ((e && e.stack) || e));
            return -1;
        }
    }

    // The rest of the drive the loaded recording belongs to: thin, muted
    // lines under the recording's own red route, in a pane of their own
    // below it. parts: one flat [lat, lng, lat, lng, ...] list a recording;
    // what is not a place on the earth is left out. Returns the number of
    // points drawn, -1 when there is no map.
    function drive(parts) {
        try {
            var map = pageMap();
            if (!map)
                return -1;
            var lmap = map.leaflet_;
            if (!lmap.getPane('vireoDrive')) {
                var pane = lmap.createPane('vireoDrive');
                pane.style.zIndex = 390; // under the overlays' 400
                pane.style.pointerEvents = 'none';
            }
            if (map.drive_) {
                lmap.removeLayer(map.drive_);
                map.drive_ = null;
            }
            var lines = [], points = 0;
            var list = parts && typeof parts.length === 'number' ? parts : [];
            for (var i = 0; i < list.length && i < 1000; i++) {
                var flat = list[i], path = [];
                if (!flat || typeof flat.length !== 'number')
                    continue;
                for (var j = 0; j + 1 < flat.length; j += 2) {
                    var lat = Number(flat[j]), lng = Number(flat[j + 1]);
                    if (isFinite(lat) && isFinite(lng) && Math.abs(lat) <= 90 &&
                        Math.abs(lng) <= 180)
                        path.push([lat, lng]);
                }
                if (path.length > 1) {
                    lines.push(L.polyline(path, {pane: 'vireoDrive', color: '#6f8aa6', weight: 2,
                                                 opacity: 0.75, interactive: false}));
                    points += path.length;
                }
            }
            if (lines.length)
                map.drive_ = L.featureGroup(lines).addTo(lmap);
            return points;
        } catch (e) {
            console.error('drive update failed: ' + ((e && e.stack) || e));
            return -1;
        }
    }

    // ---- constants and events ---------------------------------------------

    var MapTypeId = {
        ROADMAP: 'roadmap',
        SATELLITE: 'satellite',
        HYBRID: 'hybrid',
        TERRAIN: 'terrain'
    };

    var event = {
        addDomListener: function (target, name, handler) {
            if (!target || typeof target.addEventListener !== 'function' ||
                typeof handler !== 'function')
                return null;
            // A page that registers for 'load' after it has happened still starts.
            if (target === window && name === 'load' && document.readyState === 'complete') {
                setTimeout(handler, 0);
                return null;
            }
            target.addEventListener(name, handler);
            return {
                remove: function () {
                    target.removeEventListener(name, handler);
                }
            };
        },
        addListener: function () {
            return {remove: function () {}};
        },
        clearInstanceListeners: function () {},
        trigger: function () {}
    };

    var maps = {
        LatLng: LatLng,
        Map: Map,
        Marker: Marker,
        Polyline: Polyline,
        MapTypeId: MapTypeId,
        event: event,
        offline: true
    };
    window.google = window.google || {};
    window.google.maps = maps;
    // Fixed, so that nothing on the page can take the program's way in.
    Object.defineProperty(window, 'vireoMap', {
        value: Object.freeze({update: update, drive: drive}),
        writable: false,
        configurable: false,
        enumerable: false
    });
})();
