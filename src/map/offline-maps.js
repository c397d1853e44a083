// Vireo's own small stand-in for the map service's JavaScript API: exactly the
// calls our map page makes (LatLng, Map, Marker, Polyline, MapTypeId.ROADMAP,
// event.addDomListener), drawn on a canvas in Web Mercator at the page's zoom.
//
// The browser injects this before the page's own scripts run and refuses the
// page's request for the service's script, so the map works with no network
// and no account, and the page file stays the same as it would be for the
// real service. Nothing here throws on odd input or on calls in an unexpected
// order, and nothing is fetched unless a tile address was configured when the
// program was built.
(function () {
    'use strict';

    var config = window.__vireoMapConfig || {};
    try {
        delete window.__vireoMapConfig;
    } catch (e) {
        /* nothing to clean up */
    }

    var TILE_SIZE = 256;
    var BACKGROUND = '#f2efe9';
    var GRID = '#e3dfd6';
    var EARTH_RADIUS = 6378137; // metres, as Web Mercator uses it
    var MAX_LAT = 85.05112878;

    function finite(value, fallback) {
        var n = Number(value);
        return isFinite(n) ? n : fallback;
    }

    // ---- LatLng ---------------------------------------------------------

    function LatLng(lat, lng) {
        if (!(this instanceof LatLng))
            return new LatLng(lat, lng);
        if (lat !== null && typeof lat === 'object') { // a {lat, lng} literal
            lng = typeof lat.lng === 'function' ? lat.lng() : lat.lng;
            lat = typeof lat.lat === 'function' ? lat.lat() : lat.lat;
        }
        this.lat_ = Math.max(-90, Math.min(90, finite(lat, 0)));
        this.lng_ = finite(lng, 0);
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

    // World pixel coordinates at a zoom level: 256 px for the whole world at zoom 0.
    function project(latLng, zoom) {
        var scale = TILE_SIZE * Math.pow(2, zoom);
        var lat = Math.max(-MAX_LAT, Math.min(MAX_LAT, latLng.lat_));
        var sin = Math.sin(lat * Math.PI / 180);
        return {
            x: scale * (0.5 + latLng.lng_ / 360),
            y: scale * (0.5 - Math.log((1 + sin) / (1 - sin)) / (4 * Math.PI))
        };
    }

    // Points along the great circle from a to b, so that long geodesic
    // segments bend as they do on the real map (one point per second of
    // driving never needs it, but the page asks for geodesic lines).
    function greatCircle(a, b) {
        var rad = Math.PI / 180;
        var lat1 = a.lat_ * rad, lng1 = a.lng_ * rad, lat2 = b.lat_ * rad, lng2 = b.lng_ * rad;
        var h = Math.pow(Math.sin((lat2 - lat1) / 2), 2) +
            Math.cos(lat1) * Math.cos(lat2) * Math.pow(Math.sin((lng2 - lng1) / 2), 2);
        var d = 2 * Math.asin(Math.min(1, Math.sqrt(h)));
        var steps = Math.min(256, Math.ceil(d / 0.005)); // about 30 km per step
        if (!(steps > 1))
            return [b];
        var out = [];
        for (var i = 1; i <= steps; ++i) {
            var f = i / steps;
            var p = Math.sin((1 - f) * d) / Math.sin(d), q = Math.sin(f * d) / Math.sin(d);
            var x = p * Math.cos(lat1) * Math.cos(lng1) + q * Math.cos(lat2) * Math.cos(lng2);
            var y = p * Math.cos(lat1) * Math.sin(lng1) + q * Math.cos(lat2) * Math.sin(lng2);
            var z = p * Math.sin(lat1) + q * Math.sin(lat2);
            out.push(new LatLng(Math.atan2(z, Math.sqrt(x * x + y * y)) / rad,
                                Math.atan2(y, x) / rad));
        }
        return out;
    }

    // ---- overlays (markers and polylines) ----------------------------------

    function setOverlayMap(overlay, map) {
        if (overlay.map_ === map)
            return;
        if (overlay.map_)
            overlay.map_.remove_(overlay);
        overlay.map_ = map instanceof Map ? map : null;
        if (overlay.map_)
            overlay.map_.add_(overlay);
    }

    function Marker(options) {
        if (!(this instanceof Marker))
            return new Marker(options);
        options = options || {};
        this.map_ = null;
        this.position_ = toLatLng(options.position);
        this.icon_ = options.icon;
        this.visible_ = options.visible !== false;
        this.img_ = null;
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
        if (this.map_)
            this.map_.schedule_();
    };
    Marker.prototype.getPosition = function () {
        return this.position_;
    };
    Marker.prototype.setIcon = function (icon) {
        this.icon_ = icon;
        if (this.img_) {
            this.img_.remove();
            this.img_ = null;
        }
        if (this.map_)
            this.map_.schedule_();
    };
    Marker.prototype.getIcon = function () {
        return this.icon_;
    };
    Marker.prototype.setVisible = function (visible) {
        this.visible_ = !!visible;
        if (this.map_)
            this.map_.schedule_();
    };

    // A simple pin for a marker without a picture, or whose picture is missing.
    var DEFAULT_PIN = 'data:image/svg+xml,' + encodeURIComponent(
        '<svg xmlns="http://www.w3.org/2000/svg" width="22" height="34" viewBox="0 0 22 34">' +
        '<path d="M11 33C11 33 1 19 1 11a10 10 0 0 1 20 0c0 8-10 22-10 22z" fill="#ea4335" ' +
        'stroke="#a52714" stroke-width="1.5"/><circle cx="11" cy="11" r="3.5" fill="#a52714"/></svg>');

    function iconUrl(icon) {
        if (typeof icon === 'string' && icon !== '')
            return icon;
        if (icon && typeof icon === 'object' && typeof icon.url === 'string' && icon.url !== '')
            return icon.url;
        return DEFAULT_PIN;
    }

    function Polyline(options) {
        if (!(this instanceof Polyline))
            return new Polyline(options);
        options = options || {};
        this.map_ = null;
        this.setOptions(options);
        this.setMap(options.map);
    }
    Polyline.prototype.setOptions = function (options) {
        options = options || {};
        if ('path' in options)
            this.path_ = toPath(options.path);
        else if (!this.path_)
            this.path_ = [];
        this.geodesic_ = 'geodesic' in options ? !!options.geodesic : !!this.geodesic_;
        if ('strokeColor' in options || this.color_ === undefined)
            this.color_ = typeof options.strokeColor === 'string' ? options.strokeColor : '#000000';
        if ('strokeOpacity' in options || this.opacity_ === undefined)
            this.opacity_ = Math.max(0, Math.min(1, finite(options.strokeOpacity, 1)));
        if ('strokeWeight' in options || this.weight_ === undefined)
            this.weight_ = Math.max(0, finite(options.strokeWeight, 3));
        this.visible_ = options.visible !== false;
        if (this.map_)
            this.map_.schedule_();
    };
    Polyline.prototype.setMap = function (map) {
        setOverlayMap(this, map);
    };
    Polyline.prototype.getMap = function () {
        return this.map_;
    };
    Polyline.prototype.setPath = function (path) {
        this.path_ = toPath(path);
        if (this.map_)
            this.map_.schedule_();
    };
    Polyline.prototype.getPath = function () {
        return this.path_.slice();
    };
    Polyline.prototype.setVisible = function (visible) {
        this.visible_ = !!visible;
        if (this.map_)
            this.map_.schedule_();
    };

    function toPath(path) {
        var out = [];
        if (path && typeof path.length === 'number') {
            for (var i = 0; i < path.length; ++i) {
                var p = toLatLng(path[i]);
                if (p)
                    out.push(p);
            }
        }
        return out;
    }

    // ---- the map ----------------------------------------------------------

    function Map(div, options) {
        if (!(this instanceof Map))
            return new Map(div, options);
        options = options || {};
        this.div_ = div && div.nodeType === 1 ? div : null;
        this.zoom_ = Math.max(0, Math.min(22, Math.round(finite(options.zoom, 0))));
        this.center_ = toLatLng(options.center) || new LatLng(0, 0);
        this.mapTypeId_ = options.mapTypeId || MapTypeId.ROADMAP;
        this.overlays_ = [];
        this.pending_ = false;
        this.tiles_ = {};
        if (!this.div_)
            return; // nothing to draw into; the calls still work
        var d = document;
        this.div_.style.position = this.div_.style.position || 'relative';
        this.div_.style.overflow = 'hidden';
        this.div_.style.backgroundColor = BACKGROUND;
        this.tileLayer_ = d.createElement('div');
        this.canvas_ = d.createElement('canvas');
        this.markerLayer_ = d.createElement('div');
        [this.tileLayer_, this.canvas_, this.markerLayer_].forEach(function (layer) {
            layer.style.position = 'absolute';
            layer.style.left = '0px';
            layer.style.top = '0px';
        }, this);
        this.canvas_.style.pointerEvents = 'none';
        this.div_.appendChild(this.tileLayer_);
        this.div_.appendChild(this.canvas_);
        this.div_.appendChild(this.markerLayer_);
        var self = this;
        window.addEventListener('resize', function () {
            self.schedule_();
        });
        this.schedule_();
    }
    Map.prototype.setCenter = function (center) {
        var c = toLatLng(center);
        if (c) {
            this.center_ = c;
            this.schedule_();
        }
    };
    Map.prototype.getCenter = function () {
        return this.center_;
    };
    Map.prototype.setZoom = function (zoom) {
        this.zoom_ = Math.max(0, Math.min(22, Math.round(finite(zoom, this.zoom_))));
        this.schedule_();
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
        this.schedule_();
    };
    Map.prototype.remove_ = function (overlay) {
        var i = this.overlays_.indexOf(overlay);
        if (i >= 0)
            this.overlays_.splice(i, 1);
        if (overlay.img_) {
            overlay.img_.remove();
            overlay.img_ = null;
        }
        this.schedule_();
    };

    // All changes of one script run are drawn together, right after it.
    Map.prototype.schedule_ = function () {
        if (this.pending_ || !this.div_)
            return;
        this.pending_ = true;
        var self = this;
        Promise.resolve().then(function () {
            self.pending_ = false;
            try {
                self.draw_();
            } catch (e) {
                // A drawing problem must not break the page, but it is
                // reported, where the view (and its tests) keep errors.
                console.error('map drawing failed: ' + ((e && e.stack) || e));
            }
        });
    };

    Map.prototype.size_ = function () {
        return {
            w: this.div_.clientWidth || 300,
            h: this.div_.clientHeight || 280
        };
    };

    Map.prototype.draw_ = function () {
        var size = this.size_();
        var ratio = window.devicePixelRatio || 1;
        var canvas = this.canvas_;
        canvas.width = Math.round(size.w * ratio);
        canvas.height = Math.round(size.h * ratio);
        canvas.style.width = size.w + 'px';
        canvas.style.height = size.h + 'px';
        var ctx = canvas.getContext('2d');
        if (!ctx)
            return;
        ctx.setTransform(ratio, 0, 0, ratio, 0, 0);

        var centre = project(this.center_, this.zoom_);
        var origin = {x: centre.x - size.w / 2, y: centre.y - size.h / 2};
        var tiled = this.drawTiles_(origin, size);
        if (!tiled) {
            ctx.fillStyle = BACKGROUND;
            ctx.fillRect(0, 0, size.w, size.h);
            this.drawGrid_(ctx, origin, size);
        }
        var self = this;
        this.overlays_.forEach(function (o) {
            if (o instanceof Polyline && o.visible_)
                self.drawPolyline_(ctx, o, origin);
        });
        this.overlays_.forEach(function (o) {
            if (o instanceof Marker)
                self.placeMarker_(o, origin);
        });
        this.drawScale_(ctx, size);
    };

    // Faint tile boundaries, so that a moving map shows that it moves.
    Map.prototype.drawGrid_ = function (ctx, origin, size) {
        ctx.strokeStyle = GRID;
        ctx.lineWidth = 1;
        ctx.beginPath();
        var x0 = Math.ceil(origin.x / TILE_SIZE) * TILE_SIZE - origin.x;
        var y0 = Math.ceil(origin.y / TILE_SIZE) * TILE_SIZE - origin.y;
        for (var x = x0; x < size.w; x += TILE_SIZE) {
            ctx.moveTo(Math.round(x) + 0.5, 0);
            ctx.lineTo(Math.round(x) + 0.5, size.h);
        }
        for (var y = y0; y < size.h; y += TILE_SIZE) {
            ctx.moveTo(0, Math.round(y) + 0.5);
            ctx.lineTo(size.w, Math.round(y) + 0.5);
        }
        ctx.stroke();
    };

    // Raster tiles under the canvas, only when a tile address was configured.
    Map.prototype.drawTiles_ = function (origin, size) {
        var template = typeof config.tileUrl === 'string' ? config.tileUrl : '';
        if (template === '')
            return false;
        var z = this.zoom_, n = Math.pow(2, z);
        var wanted = {};
        var x0 = Math.floor(origin.x / TILE_SIZE), x1 = Math.floor((origin.x + size.w - 1) / TILE_SIZE);
        var y0 = Math.max(0, Math.floor(origin.y / TILE_SIZE));
        var y1 = Math.min(n - 1, Math.floor((origin.y + size.h - 1) / TILE_SIZE));
        for (var ty = y0; ty <= y1; ++ty) {
            for (var tx = x0; tx <= x1; ++tx) {
                var wx = ((tx % n) + n) % n;
                var url = template.replace('{z}', z).replace('{x}', wx).replace('{y}', ty)
                    .replace('{s}', 'abc'.charAt((wx + ty) % 3));
                var key = tx + '/' + ty + '/' + url;
                var img = this.tiles_[key];
                if (!img) {
                    img = document.createElement('img');
                    img.alt = '';
                    img.style.position = 'absolute';
                    img.style.width = TILE_SIZE + 'px';
                    img.style.height = TILE_SIZE + 'px';
                    img.src = url;
                    this.tileLayer_.appendChild(img);
                }
                img.style.left = Math.round(tx * TILE_SIZE - origin.x) + 'px';
                img.style.top = Math.round(ty * TILE_SIZE - origin.y) + 'px';
                wanted[key] = img;
            }
        }
        for (var k in this.tiles_) {
            if (!(k in wanted))
                this.tiles_[k].remove();
        }
        this.tiles_ = wanted;
        this.canvas_.getContext('2d').clearRect(0, 0, size.w, size.h);
        return true;
    };

    Map.prototype.drawPolyline_ = function (ctx, line, origin) {
        var path = line.path_;
        if (path.length < 2 || line.weight_ <= 0 || line.opacity_ <= 0)
            return;
        // Appended in place: a drive's route has thousands of points.
        var points = [path[0]];
        for (var i = 1; i < path.length; ++i) {
            var step = line.geodesic_ ? greatCircle(path[i - 1], path[i]) : [path[i]];
            for (var j = 0; j < step.length; ++j)
                points.push(step[j]);
        }
        var zoom = this.zoom_, world = TILE_SIZE * Math.pow(2, zoom);
        ctx.save();
        ctx.globalAlpha = line.opacity_;
        ctx.strokeStyle = line.color_;
        ctx.lineWidth = line.weight_;
        ctx.lineJoin = 'round';
        ctx.lineCap = 'round';
        ctx.beginPath();
        var prev = null;
        points.forEach(function (p, index) {
            var w = project(p, zoom);
            // Keep a line that crosses the 180th meridian on the short side.
            if (prev) {
                while (w.x - prev.x > world / 2)
                    w.x -= world;
                while (prev.x - w.x > world / 2)
                    w.x += world;
            }
            prev = w;
            if (index === 0)
                ctx.moveTo(w.x - origin.x, w.y - origin.y);
            else
                ctx.lineTo(w.x - origin.x, w.y - origin.y);
        });
        ctx.stroke();
        ctx.restore();
    };

    // The marker's picture sits with the middle of its bottom edge on its
    // point, like the service's markers.
    Map.prototype.placeMarker_ = function (marker, origin) {
        if (!marker.position_ || !marker.visible_) {
            if (marker.img_)
                marker.img_.style.display = 'none';
            return;
        }
        var self = this;
        var img = marker.img_;
        if (!img) {
            img = document.createElement('img');
            img.alt = '';
            img.style.position = 'absolute';
            img.style.display = 'none';
            img.addEventListener('load', function () {
                self.schedule_();
            });
            img.addEventListener('error', function () {
                if (img.src !== DEFAULT_PIN)
                    img.src = DEFAULT_PIN; // a missing picture still shows where we are
            });
            img.src = iconUrl(marker.icon_);
            marker.img_ = img;
            this.markerLayer_.appendChild(img);
        }
        if (!img.complete || !img.naturalWidth)
            return; // placed when it has loaded
        var p = project(marker.position_, this.zoom_);
        img.style.left = Math.round(p.x - origin.x - img.naturalWidth / 2) + 'px';
        img.style.top = Math.round(p.y - origin.y - img.naturalHeight) + 'px';
        img.style.display = 'block';
    };

    // A scale bar of a round length at the map's centre latitude.
    Map.prototype.drawScale_ = function (ctx, size) {
        var metresPerPixel = 2 * Math.PI * EARTH_RADIUS * Math.cos(this.center_.lat_ * Math.PI / 180) /
            (TILE_SIZE * Math.pow(2, this.zoom_));
        if (!(metresPerPixel > 0))
            return;
        var maxMetres = metresPerPixel * Math.min(100, size.w / 3);
        var magnitude = Math.pow(10, Math.floor(Math.log(maxMetres) / Math.LN10));
        var metres = magnitude;
        [2, 5, 10].forEach(function (f) {
            if (magnitude * f <= maxMetres)
                metres = magnitude * f;
        });
        var length = Math.round(metres / metresPerPixel);
        var label = metres >= 1000 ? (metres / 1000) + ' km' : metres + ' m';
        var x = 8, y = size.h - 8;
        ctx.save();
        ctx.fillStyle = 'rgba(255,255,255,0.7)';
        ctx.fillRect(x - 4, y - 18, length + 8, 22);
        ctx.strokeStyle = '#404040';
        ctx.lineWidth = 2;
        ctx.beginPath();
        ctx.moveTo(x, y - 6);
        ctx.lineTo(x, y);
        ctx.lineTo(x + length, y);
        ctx.lineTo(x + length, y - 6);
        ctx.stroke();
        ctx.fillStyle = '#202020';
        ctx.font = '10px sans-serif';
        ctx.textBaseline = 'alphabetic';
        ctx.fillText(label, x + 3, y - 5);
        ctx.restore();
    };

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
})();
