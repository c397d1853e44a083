// The map service's objects the page makes (LatLng, Map, Marker, Polyline),
// as Leaflet classes: each keeps what the page gives it and hands its
// calls on to the Leaflet map and layers it draws with.

/* global onLeaflet, Vireo, MIN_ZOOM, MAX_ZOOM, DRAWN_MARGIN, DEFAULT_PIN, MAP_TYPES, isPlace,
          clampedNumber, tileSource */

onLeaflet(function (L) {

    // A point as the service writes it: lat() and lng(), numbers whatever
    // was given (so possibly no place at all).
    var ServiceLatLng = Vireo.ServiceLatLng = L.Class.extend({
        initialize: function (lat, lng) {
            if (lat !== null && typeof lat === 'object') { // a {lat, lng} literal
                lng = typeof lat.lng === 'function' ? lat.lng() : lat.lng;
                lat = typeof lat.lat === 'function' ? lat.lat() : lat.lat;
            }
            this._lat = Number(lat);
            this._lng = Number(lng);
        },

        lat: function () {
            return this._lat;
        },

        lng: function () {
            return this._lng;
        },

        equals: function (other) {
            var o = toLatLng(other);
            return !!o && o._lat === this._lat && o._lng === this._lng;
        },

        toString: function () {
            return '(' + this._lat + ', ' + this._lng + ')';
        },

        toJSON: function () {
            return {lat: this._lat, lng: this._lng};
        },

        // [lat, lng], as Leaflet takes a point.
        _array: function () {
            return [this._lat, this._lng];
        }
    });

    Vireo.serviceLatLng = function (lat, lng) {
        return new ServiceLatLng(lat, lng);
    };

    function toLatLng(value) {
        if (value instanceof ServiceLatLng)
            return value;
        if (value !== null && typeof value === 'object' && 'lat' in value && 'lng' in value)
            return new ServiceLatLng(value);
        return null;
    }

    // A ServiceLatLng that is a real place, or null.
    var toPlace = Vireo.toPlace = function (value) {
        var p = toLatLng(value);
        return p && isPlace(p._lat, p._lng) ? p : null;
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
        return p._array();
    }

    // What markers and polylines share: the map they are on, and the
    // Leaflet layer that draws them there (made when first shown).
    var ServiceOverlay = Vireo.ServiceOverlay = L.Class.extend({
        setMap: function (map) {
            map = map instanceof ServiceMap ? map : null;
            if (this._map === map)
                return;
            if (this._map)
                this._map._removeOverlay(this);
            this._map = map;
            if (map)
                map._addOverlay(this);
            this._sync();
        },

        getMap: function () {
            return this._map;
        },

        // The Leaflet map this overlay draws on, or null.
        _leafletMap: function () {
            return this._map && this._map._leaflet;
        }
    });

    function iconUrl(icon) {
        if (typeof icon === 'string' && icon !== '')
            return icon;
        if (icon && typeof icon === 'object' && typeof icon.url === 'string' && icon.url !== '')
            return icon.url;
        return DEFAULT_PIN;
    }

    function markerIcon(icon) {
        return Vireo.pictureIcon({iconUrl: iconUrl(icon)});
    }

    var ServiceMarker = Vireo.ServiceMarker = ServiceOverlay.extend({
        initialize: function (options) {
            options = options || {};
            this._map = null;
            this._layer = null;
            this._position = toLatLng(options.position);
            this._icon = options.icon;
            this._visible = options.visible !== false;
            this.setMap(options.map);
        },

        setPosition: function (position) {
            this._position = toLatLng(position);
            this._sync();
        },

        getPosition: function () {
            return this._position;
        },

        setIcon: function (icon) {
            this._icon = icon;
            if (this._layer)
                this._layer.setIcon(markerIcon(icon));
        },

        getIcon: function () {
            return this._icon;
        },

        setVisible: function (visible) {
            this._visible = !!visible;
            this._sync();
        },

        // Brings the Leaflet marker in line: shown on a map at a real place,
        // otherwise off the map. The same picture stays while it moves.
        _sync: function () {
            var lmap = this._leafletMap();
            var place = toPlace(this._position);
            if (!lmap || !place || !this._visible) {
                if (this._layer)
                    this._layer.remove();
                return;
            }
            var at = place._array();
            if (!this._layer) {
                this._layer = L.marker(at, {icon: markerIcon(this._icon), interactive: false,
                                            keyboard: false});
            } else {
                this._layer.setLatLng(at);
            }
            if (!lmap.hasLayer(this._layer))
                this._layer.addTo(lmap);
        }
    });

    Vireo.serviceMarker = function (options) {
        return new ServiceMarker(options);
    };

    // A line through the real places of its path, drawn as a Vireo.Route.
    var ServicePolyline = Vireo.ServicePolyline = ServiceOverlay.extend({
        initialize: function (options) {
            options = options || {};
            this._map = null;
            this._layer = null; // the Route drawn on the map
            this._path = [];
            this.setOptions(options);
            this.setMap(options.map);
        },

        setOptions: function (options) {
            options = options || {};
            var geodesic = 'geodesic' in options ? !!options.geodesic : !!this._geodesic;
            var path = 'path' in options ? options.path :
                geodesic !== !!this._geodesic ? this._path.slice() : null;
            if (geodesic !== !!this._geodesic && this._layer) {
                this._layer.remove();
                this._layer = null; // drawn anew below
            }
            this._geodesic = geodesic;
            if (path)
                this._path = places(path);
            if ('strokeColor' in options || this._color === undefined) {
                var color = options.strokeColor;
                this._color = typeof color === 'string' ? color : '#000000';
            }
            if ('strokeOpacity' in options || this._opacity === undefined)
                this._opacity = clampedNumber(options.strokeOpacity, 0, 1, 1);
            if ('strokeWeight' in options || this._weight === undefined)
                this._weight = clampedNumber(options.strokeWeight, 0, 64, 3);
            this._visible = options.visible !== false;
            if (this._layer)
                this._layer.setStyle(this._style());
            this._sync(true);
        },

        setPath: function (path) {
            this._path = places(path);
            this._sync(true);
        },

        getPath: function () {
            return this._path.slice();
        },

        setVisible: function (visible) {
            this._visible = !!visible;
            this._sync(false);
        },

        // Places on the line.
        _length: function () {
            return this._path.length;
        },

        // Appends points to the line already drawn (the route of a drive only
        // grows while it plays, by a point a second).
        _extend: function (path) {
            var added = places(path);
            if (!added.length)
                return;
            this._path = this._path.concat(added);
            var lmap = this._leafletMap();
            if (this._layer && lmap && lmap.hasLayer(this._layer))
                this._layer.addLatLngs(added.map(latLngArray));
            else
                this._sync(true);
        },

        _style: function () {
            return {color: this._color, opacity: this._opacity, weight: this._weight,
                    interactive: false, lineJoin: 'round', lineCap: 'round'};
        },

        _sync: function (pathChanged) {
            var lmap = this._leafletMap();
            if (!lmap || !this._visible) {
                if (this._layer)
                    this._layer.remove();
                return;
            }
            if (!this._layer) {
                this._layer = Vireo.route([], {geodesic: this._geodesic}).setStyle(this._style());
                pathChanged = true;
            }
            if (pathChanged)
                this._layer.setLatLngs(this._path.map(latLngArray));
            if (!lmap.hasLayer(this._layer))
                this._layer.addTo(lmap);
        }
    });

    Vireo.servicePolyline = function (options) {
        return new ServicePolyline(options);
    };

    // The page's map box is smaller than the view that shows it; the map
    // takes the whole view instead (Leaflet follows the view's size).
    function fillView(div) {
        var style = div.style;
        style.position = 'absolute';
        style.left = style.top = '0';
        style.width = style.height = '100%';
        style.margin = style.padding = '0';
    }

    // The map: a Leaflet map in the page's box, over the ground, following
    // the marker. Made without a box it keeps what it is told and draws
    // nothing.
    var ServiceMap = Vireo.ServiceMap = L.Class.extend({
        statics: {
            // The map the program keeps up to date: the first one made on
            // the page's map-canvas.
            main: null
        },

        initialize: function (div, options) {
            options = options || {};
            this._div = div && div.nodeType === 1 ? div : null;
            this._zoom = Math.round(clampedNumber(options.zoom, MIN_ZOOM, MAX_ZOOM, MIN_ZOOM));
            this._pageZoom = this._zoom;
            this._center = toPlace(options.center) || new ServiceLatLng(0, 0);
            this._mapTypeId = options.mapTypeId || MAP_TYPES.ROADMAP;
            this._overlays = [];
            this._leaflet = null;
            this._drive = null; // the DriveLines under the route
            if (!this._div)
                return; // nothing to draw into; the calls still work
            if (this._div._vireoMap) // a map made again on the same element takes over
                this._div._vireoMap._detach();
            this._div._vireoMap = this;
            if (!ServiceMap.main)
                fillView(this._div);
            try {
                this._leaflet = L.map(this._div, {
                    center: this._center._array(),
                    zoom: this._zoom,
                    minZoom: MIN_ZOOM,
                    maxZoom: tileSource.maxZoom,
                    attributionControl: false,
                    fadeAnimation: false,
                    follow: true,
                    routePick: true,
                    // Room around the view where the route is already drawn, so
                    // that following the marker seldom has to draw it anew.
                    renderer: L.svg({padding: DRAWN_MARGIN})
                });
            } catch (e) {
                this._leaflet = null;
                return;
            }
            this._addGround();
            L.control.scale({imperial: false, position: 'bottomleft'}).addTo(this._leaflet);
            this._leaflet.on('moveend zoomend', this._noteView, this);
            if (!ServiceMap.main)
                ServiceMap.main = this;
        },

        setCenter: function (center) {
            var c = toPlace(center);
            if (!c)
                return;
            this._center = c;
            if (this._leaflet)
                this._leaflet.setView(c._array(), this._leaflet.getZoom(), {animate: false});
        },

        getCenter: function () {
            return this._center;
        },

        setZoom: function (zoom) {
            this._zoom = Math.round(clampedNumber(zoom, MIN_ZOOM, MAX_ZOOM, this._zoom));
            if (this._leaflet)
                this._leaflet.setZoom(this._zoom, {animate: false});
        },

        getZoom: function () {
            return this._zoom;
        },

        getDiv: function () {
            return this._div;
        },

        setMapTypeId: function (id) {
            this._mapTypeId = id;
        },

        getMapTypeId: function () {
            return this._mapTypeId;
        },

        // The ground under the route: the grid sheet, the source's tiles
        // over it, and their attribution.
        _addGround: function () {
            Vireo.gridSheet().addTo(this._leaflet);
            if (tileSource.url !== '') {
                Vireo.tiles(tileSource.url, {minZoom: tileSource.minZoom,
                                             maxZoom: tileSource.maxZoom,
                                             maxNativeZoom: tileSource.maxNativeZoom})
                    .addTo(this._leaflet);
            }
            if (tileSource.attribution !== '') {
                Vireo.attribution({text: tileSource.attribution, url: tileSource.attributionUrl})
                    .addTo(this._leaflet);
            }
        },

        // The view the user or the program left the map at.
        _noteView: function () {
            var c = this._leaflet.getCenter();
            this._center = new ServiceLatLng(c.lat, c.lng);
            this._zoom = this._leaflet.getZoom();
        },

        _detach: function () {
            this._overlays.slice().forEach(function (o) {
                o.setMap(null);
            });
            if (this._leaflet)
                this._leaflet.remove();
            this._leaflet = null;
            if (ServiceMap.main === this)
                ServiceMap.main = null;
        },

        // Keeps the marker in the middle of the view (see Vireo.Follow).
        _follow: function (c) {
            if (this._leaflet.follow.follow(c._array()))
                this._center = c;
        },

        _addOverlay: function (overlay) {
            if (this._overlays.indexOf(overlay) < 0)
                this._overlays.push(overlay);
        },

        _removeOverlay: function (overlay) {
            var i = this._overlays.indexOf(overlay);
            if (i >= 0)
                this._overlays.splice(i, 1);
            if (overlay._layer)
                overlay._layer.remove();
        },

        // The first of the map's overlays that is a Kind, or null.
        _first: function (Kind) {
            for (var i = 0; i < this._overlays.length; ++i) {
                if (this._overlays[i] instanceof Kind)
                    return this._overlays[i];
            }
            return null;
        }
    });

    Vireo.serviceMap = function (div, options) {
        return new ServiceMap(div, options);
    };
});
