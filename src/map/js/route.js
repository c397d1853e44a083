// What is drawn over the ground: the marker's picture, the route in pieces,
// and the drive under the route.

/* global onLeaflet, Vireo, PIECE, DEFAULT_PIN, DRAWN_MARGIN, greatCircle, isPlace */

onLeaflet(function (L) {

    // A marker's picture sits with the middle of its bottom edge on its
    // point, like the service's markers, at whatever size the picture has:
    // it is placed once it has loaded and shown only then. A missing
    // picture gives way to the default pin.
    var PictureIcon = Vireo.PictureIcon = L.Icon.extend({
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

    Vireo.pictureIcon = function (options) {
        return new PictureIcon(options);
    };

    // A line drawn in pieces of at most PIECE points, each piece starting
    // where the one before ends. A point added to a long route then
    // redraws only the last piece, not the whole drive. With the geodesic
    // option the line between two points follows the great circle.
    var Route = Vireo.Route = L.FeatureGroup.extend({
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

    Vireo.route = function (latlngs, options) {
        return new Route(latlngs, options);
    };

    // The drive the loaded recording belongs to: thin, muted lines under
    // the recording's own red route (its own line too, so that its route
    // ahead of the marker shows), in a pane of their own below it, drawn
    // as far around the view as the route is. parts: one flat [lat, lng,
    // lat, lng, ...] list a recording (at most 1000 of them); what is not a
    // place on the earth is left out, and so is a recording with less than
    // two places.
    var DriveLines = Vireo.DriveLines = L.FeatureGroup.extend({
        options: {
            pane: 'vireoDrive',
            // A blue that neither the ground and its grid nor street tiles
            // (greys, whites, pale roads and water) have.
            line: {color: '#3b5bdb', weight: 2, opacity: 0.75, interactive: false}
        },

        initialize: function (parts, options) {
            L.setOptions(this, options);
            L.FeatureGroup.prototype.initialize.call(this);
            this._points = 0;
            this._renderer = L.svg({pane: this.options.pane, padding: DRAWN_MARGIN});
            var list = parts && typeof parts.length === 'number' ? parts : [];
            var line = L.extend({pane: this.options.pane, renderer: this._renderer},
                                this.options.line);
            for (var i = 0; i < list.length && i < 1000; i++) {
                var flat = list[i], path = [];
                if (!flat || typeof flat.length !== 'number')
                    continue;
                for (var j = 0; j + 1 < flat.length; j += 2) {
                    var lat = Number(flat[j]), lng = Number(flat[j + 1]);
                    if (isPlace(lat, lng))
                        path.push([lat, lng]);
                }
                if (path.length > 1) {
                    this.addLayer(L.polyline(path, line));
                    this._points += path.length;
                }
            }
        },

        // The places drawn.
        points: function () {
            return this._points;
        },

        // How far the nearest line drawn is from a point of the map's
        // layer, in pixels (Infinity when none is drawn).
        distanceTo: function (layerPoint) {
            var nearest = Infinity;
            this.eachLayer(function (line) {
                var p = line.closestLayerPoint(layerPoint);
                if (p && p.distance < nearest)
                    nearest = p.distance;
            });
            return nearest;
        },

        onAdd: function (map) {
            if (!map.getPane(this.options.pane)) {
                var pane = map.createPane(this.options.pane);
                pane.style.zIndex = 390; // under the overlays' 400
                pane.style.pointerEvents = 'none';
            }
            L.FeatureGroup.prototype.onAdd.call(this, map);
        },

        onRemove: function (map) {
            L.FeatureGroup.prototype.onRemove.call(this, map);
            this._renderer.remove();
        }
    });

    Vireo.driveLines = function (parts, options) {
        return new DriveLines(parts, options);
    };
});
